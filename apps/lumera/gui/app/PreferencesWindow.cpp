/*
 * Builds the settings controls and ties them to preferences by key. An editable control is wired
 * in two directions: a function appended to m_refreshers copies the stored value into the control,
 * and a signal of the control passes the user's change to store(). Both directions go through
 * bindingOf(), the table that turns a key into a getter and a setter working on QVariant. The page
 * builders fill in no stored values, so refresh() has to run once all three pages exist; it runs
 * again on each showing and on each change signal of the preferences.
 */
#include "app/PreferencesWindow.h"

#include "themes/PaletteBinding.h"
#include "editor/Preferences.h"
#include "themes/SuiteTheme.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// One preference seen as a QVariant. `key` is the address of the string given to bind(), not a
// copy, so that string must live as long as the table.
struct Binding {
    const QString* key;
    std::function<QVariant(const Preferences&)> get;
    std::function<void(Preferences&, const QVariant&)> set;
};

// T comes from the getter and A from the setter's parameter, so a getter returning QString can
// pair with a setter taking const QString&. value<T>() converts on the way in: the double a number
// field stores becomes the type the getter returns.
template <typename T, typename A>
Binding bind(const QString& key, T (Preferences::*get)() const, void (Preferences::*set)(A)) {
    return {&key, [get](const Preferences& p) { return QVariant::fromValue((p.*get)()); },
            [set](Preferences& p, const QVariant& v) { (p.*set)(v.value<T>()); }};
}

// How each key the window shows is read and written.
const Binding& bindingOf(const QString& key) {
    using P = Preferences;
    // Built on the first call and kept, which is why a reference to an element may be returned. A
    // key given to storedValue() or store() needs an entry here.
    static const QList<Binding> bindings = {
        bind(P::newWindowBehaviorKey, &P::newWindowBehavior, &P::setNewWindowBehavior),
        bind(P::defaultZoomKey, &P::defaultZoom, &P::setDefaultZoom),
        bind(P::fadeToolbarWhileTypingKey, &P::fadeToolbarWhileTyping, &P::setFadeToolbarWhileTyping),
        bind(P::autoSaveIntervalKey, &P::autoSaveInterval, &P::setAutoSaveInterval),
        bind(P::defaultFontNameKey, &P::defaultFontName, &P::setDefaultFontName),
        bind(P::defaultFontSizeKey, &P::defaultFontSize, &P::setDefaultFontSize),
        bind(P::showGridLinesKey, &P::showGridLines, &P::setShowGridLines),
        bind(P::showRowColHeadersKey, &P::showRowColHeaders, &P::setShowRowColHeaders),
        bind(P::defaultColumnWidthKey, &P::defaultColumnWidth, &P::setDefaultColumnWidth),
        bind(P::defaultNumberFormatKey, &P::defaultNumberFormat, &P::setDefaultNumberFormat),
        bind(P::defaultFileFormatKey, &P::defaultFileFormat, &P::setDefaultFileFormat),
        bind(P::csvSeparatorKey, &P::csvSeparator, &P::setCsvSeparator),
        bind(P::measurementUnitKey, &P::measurementUnit, &P::setMeasurementUnit),
    };
    for (const Binding& b : bindings)
        if (*b.key == key)
            return b;
    // An unlisted key is a programming error: a debug build stops here, and with assertions off
    // the first entry is used.
    Q_ASSERT(false);
    return bindings.front();
}

// The small text of titles and notes: 11 against a 13-point body text.
QFont smallFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    return font;
}

// `parent` may be null: the layout the label is put into hands it to the page once that layout
// belongs to one.
QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    PaletteBinding::bind(label, QPalette::WindowText, SuiteTheme::textSecondary());
    return label;
}

// A titled section: the title in small semibold capitals, then its items 8 apart.
QVBoxLayout* section(QVBoxLayout* tab, const QString& title) {
    // The line separates sections, so the first section of a tab, which finds the layout still
    // empty, gets none.
    if (tab->count() > 0) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setForegroundRole(QPalette::Mid);
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(20, 0, 20, 0);
        inset->addWidget(line);
        tab->addLayout(inset);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->setContentsMargins(20, 10, 20, 10);
    auto* heading = secondaryLabel(title.toUpper(), nullptr);
    QFont font = smallFont(heading->font());
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    column->addWidget(heading);
    tab->addLayout(column);
    return column;
}

// One line: the label leading, the control trailing.
void row(QVBoxLayout* section, const QString& label, QWidget* control) {
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(label));
    line->addStretch(1);
    line->addWidget(control, 0, Qt::AlignVCenter);
    section->addLayout(line);
}

// The column has no spacing of its own: the gaps between sections come from the 10-pixel margins
// above and below each section().
QVBoxLayout* tabColumn(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setSpacing(0);
    column->setContentsMargins(0, 12, 0, 0);
    return column;
}

} // namespace

PreferencesWindow::PreferencesWindow(Preferences& preferences, const QLocale& locale, QWidget* parent)
    : QWidget(parent, Qt::Window), m_preferences(preferences), m_locale(locale),
      m_tabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("preferencesWindow"));
    // Closing hides the window and keeps its controls, so the same object can be shown again;
    // showEvent() then brings the values up to date.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("Preferences"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    // Settings apply as they change: the window only needs closing, by its
    // button, Escape or Ctrl+W.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 12);
    buttons->addStretch(1);
    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    auto* closeAction = new QAction(tr("Close"), this);
    closeAction->setObjectName(QStringLiteral("actionClosePreferences"));
    closeAction->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    closeAction->setShortcutContext(Qt::WindowShortcut);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);
    // Each builder appends to m_refreshers as it goes, so the first refresh() below must follow
    // all three.
    m_tabs->addTab(generalSettings(), QIcon::fromTheme(QStringLiteral("preferences-system")), tr("General"));
    m_tabs->addTab(gridSettings(), QIcon::fromTheme(QStringLiteral("x-office-spreadsheet")), tr("Grid"));
    m_tabs->addTab(formatSettings(), QIcon::fromTheme(QStringLiteral("text-x-generic")), tr("Formats"));
    setFixedSize(480, 430);
    connect(&m_preferences, &Preferences::changed, this, &PreferencesWindow::refresh);
    refresh();
}

PreferencesWindow::~PreferencesWindow() {
    // A number field holding the keyboard commits now, while the window is
    // whole, rather than from its focus-out while the base class tears down.
    if (QWidget* field = focusWidget())
        field->clearFocus();
    // The QWidget destructor deletes the fields after this class's own members are gone. Cutting
    // their connections stops a late editingFinished from running a lambda that reads m_locale.
    // This must follow clearFocus(), whose commit still needs the connection.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        disconnect(field, nullptr, this, nullptr);
}

void PreferencesWindow::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void PreferencesWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The flag is read after the base class has handled the event; a refused close sends no
    // signal.
    if (event->isAccepted())
        emit closed();
}

// The refreshers use setters that do not emit the signals store() is connected to, so showing a
// value does not write it back.
void PreferencesWindow::refresh() {
    for (const auto& r : std::as_const(m_refreshers))
        r();
}

QVariant PreferencesWindow::storedValue(const QString& key) const {
    return bindingOf(key).get(m_preferences);
}

void PreferencesWindow::store(const QString& key, const QVariant& value) {
    bindingOf(key).set(m_preferences, value);
}

// Makes a drop-down named after `key`. `options` pair a shown text with a stored value, and
// `extraText` words a stored value that is not among them.
QComboBox* PreferencesWindow::picker(const QString& key, int width, QList<Option> options,
                                     std::function<QString(const QVariant&)> extraText) {
    auto* box = new QComboBox;
    box->setObjectName(key);
    box->setFixedWidth(width);
    for (const Option& o : options)
        box->addItem(o.text, o.value);
    // The number of regular options is also the index an extra entry gets. With the five zooms and
    // 110 stored, findData() gives -1 and "110%" is added at index 5; once 150 is stored, the loop
    // removes it and index 3 is selected.
    const int fixed = box->count();
    m_refreshers << [this, box, key, fixed, extraText] {
        const QVariant value = storedValue(key);
        // A value none of the options holds (it came from elsewhere) shows
        // as one more entry, kept only while it is stored.
        while (box->count() > fixed)
            box->removeItem(fixed);
        int index = box->findData(value);
        if (index < 0) {
            box->addItem(extraText(value), value);
            index = fixed;
        }
        box->setCurrentIndex(index);
    };
    // activated comes only from the user's choice, not from setCurrentIndex() in the refresher.
    // Picking the extra entry stores its own value again.
    connect(box, &QComboBox::activated, this,
            [this, box, key](int index) { store(key, box->itemData(index)); });
    return box;
}

QCheckBox* PreferencesWindow::checkBox(const QString& key, const QString& title) {
    auto* box = new QCheckBox(title);
    box->setObjectName(key);
    m_refreshers << [this, box, key] { box->setChecked(storedValue(key).toBool()); };
    // clicked, unlike toggled, is not emitted by setChecked() in the refresher.
    connect(box, &QCheckBox::clicked, this, [this, key](bool on) { store(key, on); });
    return box;
}

// The returned holder carries the field and its unit. The key names the QLineEdit inside, not the
// holder, so a search by key finds the field.
QWidget* PreferencesWindow::numberField(const QString& key, const QString& unit, int spacing) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    auto* field = new QLineEdit(holder);
    field->setObjectName(key);
    field->setFixedWidth(50);
    line->addWidget(field);
    line->addWidget(secondaryLabel(unit, holder));
    // A copy of the locale drops the group separators for display, so 1200 shows as "1200", while
    // m_locale stays as it is for reading. The shortest form gives just the digits that read back
    // as the same double: 8.5, not 8.50.
    const auto show = [this, field, key] {
        QLocale shown = m_locale;
        shown.setNumberOptions(QLocale::OmitGroupSeparator);
        field->setText(shown.toString(storedValue(key).toDouble(), 'g', QLocale::FloatingPointShortest));
    };
    // A field with the focus may hold half-typed text, which a refresh caused by another setting
    // must not overwrite.
    m_refreshers << [field, show] {
        if (!field->hasFocus())
            show();
    };
    // In a German locale "12,5" is stored as 12.5; "abc" leaves `ok` false and nothing is stored.
    connect(field, &QLineEdit::editingFinished, this, [this, field, key, show] {
        bool ok = false;
        const double value = m_locale.toDouble(field->text().trimmed(), &ok);
        // "inf" and "nan" read as numbers in some locales: they are no setting.
        if (ok && std::isfinite(value))
            store(key, value);
        // Reads the value back instead of keeping the text: the old number returns after bad
        // input, and after good input the field shows what the setter kept. The refresher cannot
        // do this after Return, since the field still has the focus.
        show();
    });
    return holder;
}

QWidget* PreferencesWindow::generalSettings() {
    auto* page = new QWidget;
    QVBoxLayout* tab = tabColumn(page);
    QVBoxLayout* startup = section(tab, tr("Startup"));
    row(startup, tr("On launch"),
        picker(Preferences::newWindowBehaviorKey, 220,
               {{tr("Create blank spreadsheet"), QStringLiteral("blank")},
                {tr("Show Open dialog"), QStringLiteral("open")}},
               [](const QVariant& v) { return v.toString(); }));

    QVBoxLayout* display = section(tab, tr("Display"));
    // Zooms are stored as whole percentages, 150 for 150%, and an unlisted one is written in the
    // same form.
    QList<Option> zooms;
    for (int percent : {75, 100, 125, 150, 200})
        zooms << Option{QStringLiteral("%1%").arg(percent), qint64(percent)};
    row(display, tr("Default zoom"), picker(Preferences::defaultZoomKey, 100, zooms, [](const QVariant& v) {
            return QStringLiteral("%1%").arg(v.toLongLong());
        }));
    display->addWidget(checkBox(Preferences::fadeToolbarWhileTypingKey, tr("Fade toolbar while typing")));

    QVBoxLayout* saving = section(tab, tr("Saving"));
    auto* autoSave = new QHBoxLayout;
    autoSave->setSpacing(6);
    autoSave->addWidget(new QLabel(tr("Auto-save every")));
    autoSave->addWidget(numberField(Preferences::autoSaveIntervalKey, tr("seconds"), 6));
    autoSave->addStretch(1);
    saving->addLayout(autoSave);
    tab->addStretch(1);
    return page;
}

QWidget* PreferencesWindow::gridSettings() {
    auto* page = new QWidget;
    QVBoxLayout* tab = tabColumn(page);
    QVBoxLayout* font = section(tab, tr("Default Font"));
    // A label the user cannot edit, so it has no path to store() and is filled straight from the
    // preference.
    auto* family = secondaryLabel(QString(), nullptr);
    family->setObjectName(Preferences::defaultFontNameKey);
    family->setTextFormat(Qt::PlainText);
    m_refreshers << [this, family] { family->setText(m_preferences.defaultFontName()); };
    row(font, tr("Family"), family);
    row(font, tr("Size"), numberField(Preferences::defaultFontSizeKey, tr("pt"), 4));

    QVBoxLayout* display = section(tab, tr("Display"));
    display->addWidget(checkBox(Preferences::showGridLinesKey, tr("Show grid lines")));
    display->addWidget(checkBox(Preferences::showRowColHeadersKey, tr("Show row and column headers")));
    row(display, tr("Default column width"), numberField(Preferences::defaultColumnWidthKey, tr("px"), 4));

    QVBoxLayout* numbers = section(tab, tr("Numbers"));
    QList<Option> formats;
    // The translated name is only shown. The English one is stored, so the setting keeps its
    // meaning when the interface language changes.
    for (const char* name : {"General", "Number", "Currency", "Percentage", "Date", "Text"})
        formats << Option{tr(name), QString::fromLatin1(name)};
    row(numbers, tr("Default format"),
        picker(Preferences::defaultNumberFormatKey, 140, formats,
               [](const QVariant& v) { return v.toString(); }));
    tab->addStretch(1);
    return page;
}

QWidget* PreferencesWindow::formatSettings() {
    auto* page = new QWidget;
    QVBoxLayout* tab = tabColumn(page);
    // An unlisted code is shown just as it is stored, having no translated text here.
    const auto asText = [](const QVariant& v) { return v.toString(); };
    QVBoxLayout* file = section(tab, tr("File Format"));
    row(file, tr("Default save format"),
        picker(Preferences::defaultFileFormatKey, 160,
               {{tr("XLSX (.xlsx)"), QStringLiteral("xlsx")},
                {tr("CSV (.csv)"), QStringLiteral("csv")},
                {tr("ODS (.ods)"), QStringLiteral("ods")}},
               asText));
    auto* note = secondaryLabel(
        tr("XLSX preserves formulas, styles, and multiple sheets. CSV is plain text with no formatting."),
        nullptr);
    note->setFont(smallFont(note->font()));
    note->setWordWrap(true);
    file->addWidget(note);

    QVBoxLayout* csv = section(tab, tr("CSV"));
    row(csv, tr("Column separator"),
        picker(Preferences::csvSeparatorKey, 160,
               {{tr("Comma (,)"), QStringLiteral("comma")},
                {tr("Semicolon (;)"), QStringLiteral("semicolon")},
                {tr("Tab"), QStringLiteral("tab")}},
               asText));

    QVBoxLayout* units = section(tab, tr("Units"));
    row(units, tr("Measurement"),
        picker(Preferences::measurementUnitKey, 160,
               {{tr("Inches (in)"), QStringLiteral("in")},
                {tr("Centimeters (cm)"), QStringLiteral("cm")},
                {tr("Points (pt)"), QStringLiteral("pt")}},
               asText));
    // The stretch takes the spare height, so the sections stay at the top of the fixed-size
    // window.
    tab->addStretch(1);
    return page;
}
