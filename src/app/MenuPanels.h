#pragma once

#include <QDate>
#include <QPixmap>
#include <QWidget>

class Database;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class Table;

// The picture that fills the main window: the shop's logo, or the built-in one.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    void setPicture(const QPixmap& p);
    void setDefaultPicture();
    bool isDefault() const { return m_default; }
    static QPixmap builtInPicture(const QSize& size);

Q_SIGNALS:
    void showNoticesRequested(); // its right-click menu "Ver Avisos"

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPixmap m_picture;
    bool m_default = true;
};

// The due-bill alert: payables and receivables due today and overdue, with their totals, and the
// countdown that closes it by itself.
class AlertPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int tickMs = 2500;
    static constexpr int ticksToClose = 5;

    AlertPanel(Database& db, const QDate& today, QWidget* parent = nullptr);

    // Reads the four lists again and totals them.
    void recompute();
    // Opens the four tables again after the database was closed (a backup).
    void reopen();
    double payablesToday() const { return m_totals[0]; }
    double payablesOverdue() const { return m_totals[1]; }
    double receivablesToday() const { return m_totals[2]; }
    double receivablesOverdue() const { return m_totals[3]; }

    enum Page { Payables, Receivables };
    void showPage(Page page, bool countdown);
    void stopCountdown(); // hides the countdown controls; the panel stays
    void tick();          // one step of the countdown (the timer calls it every tickMs)
    bool countingDown() const;
    int currentPage() const;
    QLabel* totalLabel(int list) const { return m_totalLabels[list]; }
    QPushButton* closeButton(Page page) const { return m_close[page]; }
    QPushButton* cancelButton(Page page) const { return m_cancel[page]; }
    QProgressBar* bar(Page page) const { return m_bars[page]; }
    QTableView* grid(int list) const { return m_grids[list]; }
    Table& table(int list) const { return *m_tables[list]; }

Q_SIGNALS:
    void closed();

private:
    void setCountdownVisible(bool visible);

    QTabWidget* m_pages;
    Table* m_tables[4];
    QTableView* m_grids[4];
    QLabel* m_totalLabels[4];
    double m_totals[4] = { 0, 0, 0, 0 };
    QPushButton* m_close[2];
    QPushButton* m_cancel[2];
    QProgressBar* m_bars[2];
    QLabel* m_closing[2];
    QTimer* m_timer;
};

// "Logo Marca": the picture shown on the main window and printed on the documents.
class LogoPanel : public QWidget {
    Q_OBJECT
public:
    LogoPanel(Table& logo, QWidget* parent = nullptr);
    QLineEdit* pathBox() const { return m_path; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* defaultButton() const { return m_default; }
    QPushButton* closeButton() const { return m_close; }

Q_SIGNALS:
    void pictureChosen(const QString& path);
    void hideRequested();

private:
    Table& m_logo;
    QLineEdit* m_path;
    QPushButton *m_change, *m_save, *m_default, *m_close;
};

// "Permissões dos Usuários Personalizados": the flags shared by every custom user.
class PermissionsPanel : public QWidget {
    Q_OBJECT
public:
    PermissionsPanel(Table& flags, QWidget* parent = nullptr);
    QCheckBox* box(int flag) const;
    QPushButton* saveButton() const { return m_save; }
    QPushButton* exitButton() const { return m_exit; }

Q_SIGNALS:
    void saved();
    void exitRequested();

private:
    Table& m_flags;
    QList<QPair<int, QCheckBox*>> m_boxes;
    QPushButton *m_save, *m_exit;
};

// The area under the main window's buttons: the picture fills it and a panel (the due-bill alert,
// the logo) is shown over it, centred, with the picture still around it. A panel that covers (the
// permissions) hides the picture while it is shown.
class PanelHost : public QWidget {
    Q_OBJECT
public:
    PanelHost(PictureView* picture, QWidget* parent = nullptr);
    // share: the part of the area the panel takes (0 for its own size); covers: fills the area
    // and hides the picture.
    void addPanel(QWidget* panel, QSizeF share, bool covers = false);
    void showPanel(QWidget* panel); // nullptr shows the picture alone
    // The panel shown, or the picture when none is.
    QWidget* current() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Overlay {
        QWidget* panel;
        QWidget* frame;
        QSizeF share;
        bool covers;
    };
    void place();

    PictureView* m_picture;
    QList<Overlay> m_overlays;
    int m_current = -1;
};

