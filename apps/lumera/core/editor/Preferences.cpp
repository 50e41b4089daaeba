/*
 * Reads and writes the application's settings through a QSettings store, with a getter and a
 * setter for each key. Getters go through text, integer, number or flag, which return the given
 * fallback when the stored value has an unsuitable type or cannot be parsed. Setters pass the new
 * value, and what the getter gave until then, to store, which writes first and then signals a
 * difference. No range or list of permitted words is applied here, so callers get a stored value
 * of the right type as it stands.
 */
#include "editor/Preferences.h"

#include "formatkit/NumberText.h"

#include <QSettings>
#include <cmath>

// These strings name the entries in the store. Changing one leaves a saved value behind under its
// old name, and the setting reads as its default again.
const QString Preferences::newWindowBehaviorKey = QStringLiteral("newWindowBehavior");
const QString Preferences::defaultZoomKey = QStringLiteral("defaultZoom");
const QString Preferences::fadeToolbarWhileTypingKey = QStringLiteral("fadeToolbarWhileTyping");
const QString Preferences::autoSaveIntervalKey = QStringLiteral("autoSaveInterval");
const QString Preferences::defaultFontNameKey = QStringLiteral("defaultFontName");
const QString Preferences::defaultFontSizeKey = QStringLiteral("defaultFontSize");
const QString Preferences::showGridLinesKey = QStringLiteral("showGridLines");
const QString Preferences::showRowColHeadersKey = QStringLiteral("showRowColHeaders");
const QString Preferences::defaultColumnWidthKey = QStringLiteral("defaultColumnWidth");
const QString Preferences::defaultNumberFormatKey = QStringLiteral("defaultNumberFormat");
const QString Preferences::defaultFileFormatKey = QStringLiteral("defaultFileFormat");
const QString Preferences::csvSeparatorKey = QStringLiteral("csvSeparator");
const QString Preferences::measurementUnitKey = QStringLiteral("measurementUnit");
const QString Preferences::gridLineColorHexKey = QStringLiteral("gridLineColorHex");

// Ownership is settled here once: a null `store` makes a new QSettings that the destructor
// deletes, while a passed one has to outlive this object.
Preferences::Preferences(QSettings* store, QObject* parent)
    : QObject(parent), m_store(store ? store : new QSettings()), m_ownsStore(!store) {}

Preferences::~Preferences() {
    if (m_ownsStore)
        delete m_store;
}

Preferences& Preferences::shared() {
    // Built on the first call and never deleted, so the reference stays valid until the process
    // ends. A default QSettings finds its place from the organization and application names, so
    // those have to be set before the first call.
    static Preferences* instance = new Preferences();
    return *instance;
}

bool Preferences::contains(const QString& key) const {
    // Also true for a value of the wrong type, which the getter answers with its default.
    return m_store->contains(key);
}

// Stores that read settings back from a file give every value as text; values
// set in this process keep their type. Both are read strictly.
QString Preferences::text(const QString& key, const QString& fallback) const {
    // A missing key gives an invalid QVariant, whose type is not QString, so it takes the fallback
    // as well.
    const QVariant v = m_store->value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

qint64 Preferences::integer(const QString& key, qint64 fallback) const {
    const QVariant v = m_store->value(key);
    // A stored double is not rounded to an integer: it ends in the default branch, as a missing
    // key does.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::QString:
        return NumberText::parseInteger(QStringView(v.toString())).value_or(fallback);
    default:
        return fallback;
    }
}

double Preferences::number(const QString& key, double fallback) const {
    const QVariant v = m_store->value(key);
    double d = fallback;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        d = v.toDouble();
        break;
    case QMetaType::QString:
        d = NumberText::parse(QStringView(v.toString())).value_or(fallback);
        break;
    default:
        break;
    }
    // Catches an infinity or NaN, whether it was stored as a number or came out of parsing text.
    return std::isfinite(d) ? d : fallback;
}

bool Preferences::flag(const QString& key, bool fallback) const {
    const QVariant v = m_store->value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // Just these two lower-case words count as text: "True" or "1" gives the fallback.
        if (s == u"true")
            return true;
        if (s == u"false")
            return false;
    }
    return fallback;
}

void Preferences::store(const QString& key, const QVariant& value, const QVariant& current) {
    // Written before the signal, so a slot that reads the key gets the new value. On an empty
    // store setDefaultZoom(100) writes 100 but emits nothing, because the getter already answered
    // 100.
    m_store->setValue(key, value);
    if (value != current)
        emit changed(key);
}

QString Preferences::newWindowBehavior() const {
    return text(newWindowBehaviorKey, QStringLiteral("blank"));
}
qint64 Preferences::defaultZoom() const {
    return integer(defaultZoomKey, 100);
}
bool Preferences::fadeToolbarWhileTyping() const {
    return flag(fadeToolbarWhileTypingKey, true);
}
double Preferences::autoSaveInterval() const {
    return number(autoSaveIntervalKey, 30.0);
}
QString Preferences::defaultFontName() const {
    // Follows setFallbackFontFamily as long as no text is stored, and that call emits no changed
    // signal.
    return text(defaultFontNameKey, m_fallbackFontFamily);
}
double Preferences::defaultFontSize() const {
    return number(defaultFontSizeKey, 12.0);
}
bool Preferences::showGridLines() const {
    return flag(showGridLinesKey, true);
}
bool Preferences::showRowColHeaders() const {
    return flag(showRowColHeadersKey, true);
}
double Preferences::defaultColumnWidth() const {
    return number(defaultColumnWidthKey, 100.0);
}
QString Preferences::defaultNumberFormat() const {
    return text(defaultNumberFormatKey, QStringLiteral("General"));
}
QString Preferences::defaultFileFormat() const {
    return text(defaultFileFormatKey, QStringLiteral("xlsx"));
}
QString Preferences::csvSeparator() const {
    return text(csvSeparatorKey, QStringLiteral("comma"));
}
QString Preferences::measurementUnit() const {
    return text(measurementUnitKey, QStringLiteral("in"));
}
QString Preferences::gridLineColorHex() const {
    return text(gridLineColorHexKey, QStringLiteral("D2D2D7"));
}

void Preferences::setNewWindowBehavior(const QString& v) {
    // The getter runs while the arguments are evaluated, so store receives the value from before
    // its own write. The other setters rely on the same order.
    store(newWindowBehaviorKey, v, newWindowBehavior());
}
void Preferences::setDefaultZoom(qint64 v) {
    store(defaultZoomKey, v, defaultZoom());
}
void Preferences::setFadeToolbarWhileTyping(bool v) {
    store(fadeToolbarWhileTypingKey, v, fadeToolbarWhileTyping());
}
void Preferences::setAutoSaveInterval(double v) {
    store(autoSaveIntervalKey, v, autoSaveInterval());
}
void Preferences::setDefaultFontName(const QString& v) {
    // Choosing the family that is already the fallback stores it without a signal. From then on a
    // later change of the fallback no longer shows through.
    store(defaultFontNameKey, v, defaultFontName());
}
void Preferences::setDefaultFontSize(double v) {
    store(defaultFontSizeKey, v, defaultFontSize());
}
void Preferences::setShowGridLines(bool v) {
    store(showGridLinesKey, v, showGridLines());
}
void Preferences::setShowRowColHeaders(bool v) {
    store(showRowColHeadersKey, v, showRowColHeaders());
}
void Preferences::setDefaultColumnWidth(double v) {
    store(defaultColumnWidthKey, v, defaultColumnWidth());
}
void Preferences::setDefaultNumberFormat(const QString& v) {
    store(defaultNumberFormatKey, v, defaultNumberFormat());
}
void Preferences::setDefaultFileFormat(const QString& v) {
    store(defaultFileFormatKey, v, defaultFileFormat());
}
void Preferences::setCsvSeparator(const QString& v) {
    store(csvSeparatorKey, v, csvSeparator());
}
void Preferences::setMeasurementUnit(const QString& v) {
    store(measurementUnitKey, v, measurementUnit());
}
void Preferences::setGridLineColorHex(const QString& v) {
    store(gridLineColorHexKey, v, gridLineColorHex());
}
