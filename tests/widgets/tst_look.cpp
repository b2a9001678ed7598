/*
 * Checks the look every program installs: Qt's standard texts in Portuguese, disabled and
 * read-only widgets drawn differently, and an owner-less message box kept above other windows.
 * initTestCase applies the theme and installs the translations once, before every test. The look
 * tests grab widgets as images and compare pixels, so any visible change between two states
 * counts, and returning to a state must give identical pixels.
 */
#include "widgets/Theme.h"
#include "widgets/Translations.h"
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// What the widget looks like on screen, after the style has had its say.
QImage look(QWidget* w)
{
    // Polishing first applies the style before the grab; the grab paints the widget's current
    // state into a pixmap.
    w->ensurePolished();
    return w->grab().toImage();
}

} // namespace

// The look every program applies at start: Qt's texts in Portuguese, disabled controls that look
// disabled, read-only boxes that look read-only and only those.
class TestLook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void qtTextsInPortuguese();
    void disabledLooksDisabled_data();
    void disabledLooksDisabled();
    void readOnlyLookFollowsTheBox_data();
    void readOnlyLookFollowsTheBox();
    void boxWithoutOwnerStaysOnTop();
};

void TestLook::initTestCase()
{
    // Theme first, then translations; install reports failure, which fails every test at once.
    theme::apply();
    QVERIFY(translations::install());
}

void TestLook::qtTextsInPortuguese()
{
    // The button texts come from Qt's own translation catalogue, not from this program.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));

    QLineEdit edit;
    // createStandardContextMenu hands ownership to the caller, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            captions << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(captions.contains(QStringLiteral("Desfazer")) && captions.contains(QStringLiteral("Colar")),
        qPrintable(captions.join(QLatin1String(", "))));

    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    // Without the native dialog, Qt builds its own widgets, so children such as "lookInLabel" and
    // "buttonBox" exist to be found.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    // Only the English text is ruled out, so any Portuguese wording of the label passes.
    QVERIFY2(!lookIn->text().contains(QStringLiteral("Look in")), qPrintable(lookIn->text()));
    const auto buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
}

void TestLook::disabledLooksDisabled_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("button") << "button";
    QTest::newRow("button of the main window's bar") << "barButton";
    QTest::newRow("line edit") << "edit";
    QTest::newRow("check box") << "check";
}

void TestLook::disabledLooksDisabled()
{
    QFETCH(QString, kind);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    QWidget* w = nullptr;
    if (kind == QLatin1String("button") || kind == QLatin1String("barButton")) {
        w = new QPushButton(QStringLiteral("Gravar"));
        // The button sits inside a widget named "commandBar", covering styling given to buttons by
        // that object name.
        if (kind == QLatin1String("barButton")) {
            auto* bar = new QWidget;
            bar->setObjectName(QStringLiteral("commandBar"));
            auto* l = new QVBoxLayout(bar);
            l->addWidget(w);
            layout->addWidget(bar);
        }
    } else if (kind == QLatin1String("edit")) {
        w = new QLineEdit(QStringLiteral("MARIA"));
    } else {
        w = new QCheckBox(QStringLiteral("Bloqueado"));
    }
    // The bar button already has a parent through the bar's layout; every other kind is added to
    // the host directly.
    if (!w->parentWidget())
        layout->addWidget(w);
    w->setFocusPolicy(Qt::NoFocus); // no blinking cursor between two looks
    host.resize(240, 80);
    host.show();
    // Grabbing before the window is exposed could capture an unpainted widget.
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QImage enabled = look(w);
    w->setEnabled(false);
    const QImage disabled = look(w);
    QVERIFY(enabled != disabled);
    w->setEnabled(true);
    // Enabling again must give back exactly the first image, so the disabled look leaves nothing
    // behind.
    QCOMPARE(look(w), enabled);
}

void TestLook::readOnlyLookFollowsTheBox_data()
{
    QTest::addColumn<bool>("plainText");
    QTest::newRow("line edit") << false;
    QTest::newRow("memo") << true;
}

void TestLook::readOnlyLookFollowsTheBox()
{
    QFETCH(bool, plainText);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // Each box gets the same text, size and focus policy, so only its readOnly state can change
    // its pixels; the layout takes ownership.
    auto make = [&](bool readOnly) -> QWidget* {
        QWidget* w;
        if (plainText) {
            auto* e = new QPlainTextEdit(QStringLiteral("TEXTO"));
            e->setReadOnly(readOnly);
            w = e;
        } else {
            auto* e = new QLineEdit(QStringLiteral("TEXTO"));
            e->setReadOnly(readOnly);
            w = e;
        }
        w->setFixedSize(200, 60);
        w->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(w);
        return w;
    };
    QWidget* editable = make(false);
    QWidget* readOnly = make(true);
    QWidget* changing = make(true); // starts read-only, as a box of a closed table does
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(look(editable) != look(readOnly));
    QCOMPARE(look(changing), look(readOnly));
    // Set through the Qt property, which both QLineEdit and QPlainTextEdit declare, so one call
    // covers both kinds.
    changing->setProperty("readOnly", false);
    // The look must follow the state at grab time, not the state the box had when first shown.
    QCOMPARE(look(changing), look(editable));
    changing->setProperty("readOnly", true);
    QCOMPARE(look(changing), look(readOnly));
}

// With no window of the program open (a second copy saying the first is running), the message box
// stays on top, above the running copy's login dialog.
void TestLook::boxWithoutOwnerStaysOnTop()
{
    WidgetPrompt prompt;
    bool onTop = false;
    bool seen = false;
    // A zero timeout runs only once the box's own event loop is running. If no message box is
    // modal then, seen stays false.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen = true;
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box->accept();
        }
    });
    // Blocks until the timer's handler accepts the box.
    prompt.information(QStringLiteral("Atenção o programa já está aberto!."), QStringLiteral("Atenção"));
    QVERIFY(seen);
    QVERIFY(onTop);
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
