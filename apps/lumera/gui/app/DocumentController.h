#pragma once

#include "app/PreferencesWindow.h"
#include "io/RecoveryStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class DocumentWindow;
class Preferences;

class QFileDialog;
class QWidget;

// The application's document layer: makes a window for each new or opened
// workbook, keeps the list of open windows, runs the start-up sequence, the
// preferences window, the recovery copies of unsaved work and Quit.
class DocumentController : public QObject {
    Q_OBJECT
public:
    // Over `preferences` (null: the shared ones) and recovery copies kept in
    // `recoveryFolder` (empty: the application's data folder).
    explicit DocumentController(QObject* parent = nullptr, Preferences* preferences = nullptr,
                                const QString& recoveryFolder = QString());
    ~DocumentController() override;

    // Opens each named file in its own window; with none named, an untitled
    // window or the Open dialog, as the preferences say. A moment later, when
    // no document window is visible (every named file failed), it opens an
    // untitled one. Then it offers the recovery copies a crash left behind.
    void start(const QStringList& files);
    static constexpr int startupCheckMs = 300;

    DocumentWindow* newDocument();
    // The new window, or none after showing why the file did not open (over
    // `messageParent`, else the active window); a file already open brings its
    // window forward and returns it.
    DocumentWindow* openFile(const QString& path, QWidget* messageParent = nullptr);
    QFileDialog* openWithDialog(QWidget* parent);
    void showPreferences();
    // Asks about each recovery copy left behind: "Restore" opens it as an
    // unsaved document, "Discard" deletes it.
    void offerRecovery();
    // Opens a recovery copy in a window marked modified; the copy goes.
    DocumentWindow* restore(const RecoveryStore::Copy& copy);
    // Closes every document window in turn, each asking about unsaved
    // changes; stops when the user cancels one, else quits.
    void quit();

    QList<DocumentWindow*> windows() const;
    // The window showing the file at `path` (by any name of it), if any.
    DocumentWindow* windowFor(const QString& path) const;
    PreferencesWindow* preferencesWindow() const { return m_preferencesWindow; }
    Preferences& preferences() const { return *m_preferences; }
    RecoveryStore& recovery() const { return *m_recovery; }

signals:
    void windowOpened(DocumentWindow* window);

private:
    DocumentWindow* addWindow(DocumentWindow* window);
    QString nextUntitledName();
    void closeNextForQuit();

    QList<QPointer<DocumentWindow>> m_windows;
    void offerNextRecovery();

    Preferences* m_preferences;
    std::unique_ptr<RecoveryStore> m_recovery;
    QPointer<PreferencesWindow> m_preferencesWindow;
    // The window that opened the preferences and where its keyboard was: a
    // window of its own gives no keyboard back when it closes (without a
    // window manager nothing does), so it goes back there.
    QPointer<QWidget> m_preferencesOpener;
    QPointer<QWidget> m_preferencesHolder;
    QList<RecoveryStore::Copy> m_pendingRecovery;
    QPointer<DocumentWindow> m_startupBlank; // the untitled window start() opened
    bool m_startupDialogOpen = false;
    int m_untitledCount = 0;
};
