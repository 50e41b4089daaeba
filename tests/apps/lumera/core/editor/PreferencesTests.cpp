/*
 * Checks typed preferences held in a QSettings store: what a getter gives for a missing or
 * unusable value, what comes back through a second QSettings on the same file, and when the change
 * signal fires. Every test builds its own Store over a temporary INI file, so results don't depend
 * on settings saved on the machine. The last test also hangs two EditorState objects on one
 * Preferences object to see a change reach both views.
 */
#include "editor/EditorState.h"
#include "editor/Preferences.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Member order matters: the directory must exist before settings takes a path in it, and settings
// before preferences takes its address. Destruction runs the other way, so the directory goes
// last.
struct Store {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    Preferences preferences{&settings};
};

TEST(Preferences, AnEmptyStoreReadsEveryDefaultAndStaysEmpty) {
    Store s;
    const Preferences& p = s.preferences;
    EXPECT_EQ(p.newWindowBehavior(), QStringLiteral("blank"));
    EXPECT_EQ(p.defaultZoom(), 100);
    EXPECT_TRUE(p.fadeToolbarWhileTyping());
    EXPECT_EQ(p.autoSaveInterval(), 30.0);
    EXPECT_EQ(p.defaultFontName(), p.fallbackFontFamily());
    EXPECT_EQ(p.defaultFontSize(), 12.0);
    EXPECT_TRUE(p.showGridLines());
    EXPECT_TRUE(p.showRowColHeaders());
    EXPECT_EQ(p.defaultColumnWidth(), 100.0);
    EXPECT_EQ(p.defaultNumberFormat(), QStringLiteral("General"));
    EXPECT_EQ(p.defaultFileFormat(), QStringLiteral("xlsx"));
    EXPECT_EQ(p.csvSeparator(), QStringLiteral("comma"));
    EXPECT_EQ(p.measurementUnit(), QStringLiteral("in"));
    EXPECT_EQ(p.gridLineColorHex(), QStringLiteral("D2D2D7"));
    // Reading must not write defaults back, or the store would now list keys.
    EXPECT_TRUE(s.settings.allKeys().isEmpty());
}

TEST(Preferences, StoredValuesOfTheWrongTypeReadAsTheDefault) {
    Store s;
    Preferences& p = s.preferences;
    s.settings.setValue(Preferences::defaultZoomKey, QStringLiteral("abc"));
    // Qt parses "inf" as a valid double, so a successful conversion alone is not enough to accept
    // a value.
    s.settings.setValue(Preferences::autoSaveIntervalKey, QStringLiteral("inf"));
    s.settings.setValue(Preferences::defaultFontSizeKey, QStringLiteral("0x10"));
    s.settings.setValue(Preferences::fadeToolbarWhileTypingKey, QStringLiteral("maybe"));
    s.settings.setValue(Preferences::csvSeparatorKey, QStringList{QStringLiteral("a"), QStringLiteral("b")});
    // Here infinity is stored as a double, not as text, so the finite check must cover that path
    // too.
    s.settings.setValue(Preferences::defaultColumnWidthKey, qInf());
    EXPECT_EQ(p.defaultZoom(), 100);
    EXPECT_EQ(p.autoSaveInterval(), 30.0);
    EXPECT_EQ(p.defaultFontSize(), 12.0);
    EXPECT_TRUE(p.fadeToolbarWhileTyping());
    EXPECT_EQ(p.csvSeparator(), QStringLiteral("comma"));
    EXPECT_EQ(p.defaultColumnWidth(), 100.0);
}

TEST(Preferences, ValuesReadBackFromTheFileKeepTheirTypes) {
    Store s;
    // Each value set here differs from its default (100, true, 30 and 12), so a getter that fell
    // back to the default would fail below.
    s.preferences.setDefaultZoom(300);
    s.preferences.setFadeToolbarWhileTyping(false);
    s.preferences.setAutoSaveInterval(-5);
    s.preferences.setDefaultFontSize(10.5);
    s.settings.sync();
    QSettings reread(s.settings.fileName(), QSettings::IniFormat);
    Preferences again(&reread);
    EXPECT_EQ(again.defaultZoom(), 300);
    EXPECT_FALSE(again.fadeToolbarWhileTyping());
    EXPECT_EQ(again.autoSaveInterval(), -5.0);
    EXPECT_EQ(again.defaultFontSize(), 10.5);
}

TEST(Preferences, ChangedIsEmittedOncePerChangeAndEveryWindowFollowsTheFade) {
    Store s;
    EditorState first(&s.preferences), second(&s.preferences);
    QSignalSpy spy(&s.preferences, &Preferences::changed);
    s.preferences.setFadeToolbarWhileTyping(false);
    // Asserted, because the next line indexes the first recorded signal.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), Preferences::fadeToolbarWhileTypingKey);
    EXPECT_FALSE(first.view.toolbarFadeEnabled());
    EXPECT_FALSE(second.view.toolbarFadeEnabled());

    s.preferences.setFadeToolbarWhileTyping(false); // stored again, nothing changed
    EXPECT_EQ(spy.count(), 1);
    s.preferences.setCsvSeparator(QStringLiteral("tab"));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(first.view.toolbarFadeEnabled());
}

} // namespace
