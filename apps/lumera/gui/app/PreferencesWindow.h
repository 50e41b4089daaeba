#pragma once

#include <QWidget>

// The application's settings window. Its content comes with the preferences.
class PreferencesWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesWindow(QWidget* parent = nullptr);
};
