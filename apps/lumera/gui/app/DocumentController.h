#pragma once

#include "app/PreferencesWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class DocumentWindow;

class QWidget;

// The application's document layer: makes a window for each new or opened
// workbook, keeps the list of open windows, runs the start-up sequence, the
// preferences window and Quit.
class DocumentController : public QObject {
    Q_OBJECT
public:
    explicit DocumentController(QObject* parent = nullptr);
    ~DocumentController() override;

    // Opens each named file in its own window, or one untitled window when
    // none is named. A moment later, when no document window is visible (every
    // named file failed), it opens an untitled one.
    void start(const QStringList& files);
    static constexpr int startupCheckMs = 300;

    DocumentWindow* newDocument();
    // The new window, or none after showing why the file did not open.
    DocumentWindow* openFile(const QString& path);
    void openWithDialog(QWidget* parent);
    void showPreferences();
    // Closes every document window in turn, each asking about unsaved
    // changes; stops when the user cancels one, else quits.
    void quit();

    QList<DocumentWindow*> windows() const;
    PreferencesWindow* preferencesWindow() const { return m_preferences; }

signals:
    void windowOpened(DocumentWindow* window);

private:
    DocumentWindow* addWindow(DocumentWindow* window);
    QString nextUntitledName();
    void closeNextForQuit();

    QList<QPointer<DocumentWindow>> m_windows;
    QPointer<PreferencesWindow> m_preferences;
    int m_untitledCount = 0;
};
