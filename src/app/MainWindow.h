#pragma once

#include "app/Access.h"

#include <QDate>
#include <QHash>
#include <QMainWindow>

class AlertPanel;
class Database;
class LogoPanel;
class PanelHost;
class PermissionsPanel;
class PictureView;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class TFLogin;
class TFormOrdem;
class Table;

// "Menu Inicial": the main window. Every screen opens from here; the logged-in user's access
// level and the shared permission flags decide which commands it shows.
class TFormMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMenu(Database& db, QWidget* parent = nullptr);
    ~TFormMenu() override;

    // What happens when the window is first shown: status bar, login (false when the user gave up,
    // which ends the program), the logo.
    bool startSession();
    // F12: log off and log in again.
    bool logOff();

    QString accessLevel() const { return m_level; }
    void setAccessLevel(const QString& level);
    const permissions::LoginResult& user() const { return m_user; }
    bool isLoggedIn() const { return m_loggedIn; }
    QDate today() const { return m_today; }

    // What the window shows of a command now.
    bool isShown(permissions::Command c) const;
    bool isEnabled(permissions::Command c) const;
    QAction* action(const QString& caption) const; // a menu entry or menu by its caption
    QPushButton* button(const QString& caption) const;
    QLabel* statusPanel(int i) const { return m_panels[i]; }

    TFLogin* loginDialog() const { return m_login; }
    AlertPanel* alertPanel() const { return m_alerts; }
    LogoPanel* logoPanel() const { return m_logoPanel; }
    PermissionsPanel* permissionsPanel() const { return m_permissions; }
    PictureView* picture() const { return m_picture; }
    QWidget* currentPanel() const;

    // The alert check after a login, and "Ver Avisos".
    void alertCheck();
    void showNotices();
    // Loads the logo named by logo.db; a file that cannot be read is reported and the built-in
    // picture stays.
    void loadLogo();
    void loadPicture(const QString& path);

Q_SIGNALS:
    // The user chose to leave; startBackup when the administrator asked for a backup first.
    void leaving(bool startBackup);
    // "Cancelar" on the login dialog, at start or after a log-off: the program ends.
    void loginCancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildButtons(QWidget* host);
    void buildContactStrip(QWidget* host);
    void buildStatusBar();
    void applyStates();
    void reopenTables();
    void applyAccess();
    void afterLogin();
    void endSession();
    void tickClock();
    void showPanel(QWidget* panel);
    void showPicture();
    bool handleKey(int key);
    void notYet(const QString& what);
    void deniedUnlessShown(permissions::Command c, const std::function<void()>& open);

    void openClients();
    void openProducts();
    void openServiceOrder();
    void openReports(int page);
    void openSuppliers();
    void openCounter();
    void openUsers();
    void openPasswordChange();
    void openSettings();
    void openMessages(int page);
    void checkUpdates();

    Database& m_db;
    QDate m_today;
    QString m_level = QStringLiteral("S");
    permissions::LoginResult m_user;
    bool m_loggedIn = false;
    permissions::States m_states;
    QHash<permissions::Command, QAction*> m_commandActions;
    QHash<permissions::Command, QPushButton*> m_commandButtons;
    QList<QAction*> m_actions;
    QList<QPushButton*> m_buttons;
    QAction* m_logoffAction = nullptr;
    QAction* m_importAction = nullptr;
    QAction* m_shopImportAction = nullptr;
    QAction* m_exchangeAction = nullptr;

    Table* m_flags;
    Table* m_logo;
    Table* m_products;
    TFormOrdem* m_serviceOrder = nullptr; // made once, shown by F4 and its button
    TFLogin* m_login;
    PanelHost* m_stack;
    PictureView* m_picture;
    AlertPanel* m_alerts;
    LogoPanel* m_logoPanel;
    PermissionsPanel* m_permissions;
    QLabel* m_panels[5];
    QTimer* m_clock;
};
