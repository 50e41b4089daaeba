/*
 * Drives a real PreferencesWindow over a QSettings file in a temporary folder and checks both
 * directions: what the controls show of the store, and what typing, clicking or closing puts into
 * it. All tests but the closing one build a Window, which owns the chain from folder to settings
 * to Preferences to window and waits until the window is active, since simulated keys and focus
 * depend on that. Controls are looked up by preference key, so a key has to be the object name of
 * the control that edits it.
 */
#include "support/GuiTestEnvironment.h"
#include "editor/Preferences.h"
#include "app/PreferencesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each member is built from the one declared above it, so the order of dir, settings, preferences
// and window must stay. Destruction runs backwards, so the window goes while its preferences still
// exist.
struct Window {
    explicit Window(const QLocale& locale = QLocale::c()) : window(preferences, locale) {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    template <typename T> T* control(const QString& key) { return window.findChild<T*>(key); }
    // Types into the number field of `key` and commits with Return.
    void commit(const QString& key, const QString& text) {
        QLineEdit* field = control<QLineEdit>(key);
        // The page sits two parents above the field. It has to be the current tab, because a field
        // on a hidden page cannot take the focus the keys below need.
        window.tabs()->setCurrentWidget(field->parentWidget()->parentWidget());
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    Preferences preferences{&settings};
    PreferencesWindow window;
};

TEST(PreferencesWindow, AnEmptyStoreShowsEveryDefaultAndWritesNothing) {
    Window w;
    EXPECT_EQ(w.window.tabs()->count(), 3);
    EXPECT_EQ(w.window.tabs()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(w.window.tabs()->tabText(1), QStringLiteral("Grid"));
    EXPECT_EQ(w.window.tabs()->tabText(2), QStringLiteral("Formats"));
    const std::pair<const QString*, const char*> pickers[] = {
        {&Preferences::newWindowBehaviorKey, "Create blank spreadsheet"},
        {&Preferences::defaultZoomKey, "100%"},
        {&Preferences::defaultNumberFormatKey, "General"},
        {&Preferences::defaultFileFormatKey, "XLSX (.xlsx)"},
        {&Preferences::csvSeparatorKey, "Comma (,)"},
        {&Preferences::measurementUnitKey, "Inches (in)"},
    };
    for (const auto& [key, text] : pickers) {
        SCOPED_TRACE(key->toStdString());
        EXPECT_EQ(w.control<QComboBox>(*key)->currentText(), QString::fromUtf8(text));
    }
    const std::pair<const QString*, const char*> fields[] = {
        {&Preferences::autoSaveIntervalKey, "30"},
        {&Preferences::defaultFontSizeKey, "12"},
        {&Preferences::defaultColumnWidthKey, "100"},
    };
    for (const auto& [key, text] : fields)
        EXPECT_EQ(w.control<QLineEdit>(*key)->text(), QString::fromUtf8(text)) << key->toStdString();
    for (const QString* key : {&Preferences::fadeToolbarWhileTypingKey, &Preferences::showGridLinesKey,
                               &Preferences::showRowColHeadersKey})
        EXPECT_TRUE(w.control<QCheckBox>(*key)->isChecked()) << key->toStdString();
    EXPECT_EQ(w.control<QLabel>(Preferences::defaultFontNameKey)->text(), w.preferences.fallbackFontFamily());
    // Filling the controls with defaults must not store them as if the user had chosen them.
    EXPECT_TRUE(w.settings.allKeys().isEmpty());
}

TEST(PreferencesWindow, NumberFieldsStoreAnyFiniteNumberAndNothingElse) {
    Window w;
    // The rows share one window and build on each other: 10.5 is accepted in the third, and the
    // four texts after it are refused, so 10.5 stays stored.
    const struct {
        const char* typed;
        double stored;
    } cases[] = {{"0", 0},      {"-5", -5},    {"10.5", 10.5}, {"abc", 10.5},
                 {"inf", 10.5}, {"nan", 10.5}, {"0x10", 10.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w.commit(Preferences::autoSaveIntervalKey, QString::fromLatin1(c.typed));
        EXPECT_EQ(w.preferences.autoSaveInterval(), c.stored);
        // A refused text gives way to the stored value.
        EXPECT_EQ(w.control<QLineEdit>(Preferences::autoSaveIntervalKey)->text(),
                  QLocale::c().toString(c.stored, 'g', QLocale::FloatingPointShortest));
    }
    EXPECT_EQ(w.settings.allKeys(), QStringList{Preferences::autoSaveIntervalKey});
}

TEST(PreferencesWindow, NumbersFollowTheLocale) {
    Window w(QLocale(QLocale::German, QLocale::Germany));
    // Set through Preferences, the value reaches the open field without a call to refresh().
    w.preferences.setDefaultFontSize(12.5);
    EXPECT_EQ(w.control<QLineEdit>(Preferences::defaultFontSizeKey)->text(), QStringLiteral("12,5"));
    w.commit(Preferences::defaultFontSizeKey, QStringLiteral("7,25"));
    EXPECT_EQ(w.preferences.defaultFontSize(), 7.25);

    // Leaving the field commits as Return does.
    QLineEdit* width = w.control<QLineEdit>(Preferences::defaultColumnWidthKey);
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("80,5"));
    w.control<QLineEdit>(Preferences::defaultFontSizeKey)->setFocus();
    EXPECT_EQ(w.preferences.defaultColumnWidth(), 80.5);
}

TEST(PreferencesWindow, ClosingTheWindowCommitsTheFieldBeingEdited) {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    Preferences preferences{&settings};
    // Held by pointer instead of in a Window, so that it can be destroyed while the preferences
    // live on to be read.
    auto window = std::make_unique<PreferencesWindow>(preferences, QLocale::c());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* field = window->findChild<QLineEdit*>(Preferences::autoSaveIntervalKey);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("45"));
    // Return is not pressed and focus is not moved: destruction has to commit the 45 over the
    // default 30.
    window.reset();
    EXPECT_EQ(preferences.autoSaveInterval(), 45);
}

TEST(PreferencesWindow, PickersAndCheckboxesStoreAtOnce) {
    Window w;
    QComboBox* zoom = w.control<QComboBox>(Preferences::defaultZoomKey);
    zoom->setFocus();
    // One step down from the default 100% lands on 125%, and nothing further confirms it.
    QTest::keyClick(zoom, Qt::Key_Down);
    EXPECT_EQ(w.preferences.defaultZoom(), 125);
    QCheckBox* fade = w.control<QCheckBox>(Preferences::fadeToolbarWhileTypingKey);
    // Clicks near the left edge, where the indicator is drawn; the middle of a wide check box can
    // lie outside its clickable part.
    QTest::mouseClick(fade, Qt::LeftButton, {}, QPoint(8, fade->height() / 2));
    EXPECT_FALSE(w.preferences.fadeToolbarWhileTyping());
    EXPECT_TRUE(w.settings.contains(Preferences::fadeToolbarWhileTypingKey));
}

TEST(PreferencesWindow, AValueNoOptionHoldsShowsAsAnExtraEntry) {
    Window w;
    QComboBox* zoom = w.control<QComboBox>(Preferences::defaultZoomKey);
    // Written past Preferences, so refresh() is needed to show it. The five zoom options lack 300,
    // which makes a sixth entry.
    w.settings.setValue(Preferences::defaultZoomKey, 300);
    w.window.refresh();
    EXPECT_EQ(zoom->count(), 6);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("300%"));
    w.preferences.setDefaultZoom(150); // the extra entry goes with its value
    EXPECT_EQ(zoom->count(), 5);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("150%"));
    // Text that is not a number shows as the default zoom and gets no entry of its own.
    w.settings.setValue(Preferences::defaultZoomKey, QStringLiteral("abc"));
    w.window.refresh();
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
}

} // namespace
