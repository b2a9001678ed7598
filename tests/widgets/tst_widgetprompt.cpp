/*
 * Checks that WidgetPrompt shows the caller's text as plain text in every dialog kind, and that
 * Enter alone picks No for a removal question but Yes for any other question. Each test starts a
 * 10 ms timer before the blocking prompt call. The timer's handler waits until a visible modal
 * dialog exists, inspects it, stops itself and closes the dialog so the call returns.
 */
#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Text of an invoice's description as a supplier's file may bring it.
const QString markup = QStringLiteral("<h1>PROMOÇÃO</h1><img src=\"http://127.0.0.1:9/x.png\"> CABO & <b>FONTE</b>");

// format starts as Qt::AutoText, so a label never found cannot pass the Qt::PlainText check.
struct Seen {
    bool found = false;
    Qt::TextFormat format = Qt::AutoText;
};

} // namespace

class TestWidgetPrompt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textsAreShownAsTyped_data();
    void textsAreShownAsTyped();
    void enterAloneNeverRemoves_data();
    void enterAloneNeverRemoves();
};

void TestWidgetPrompt::textsAreShownAsTyped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("message") << "message";
    QTest::newRow("question") << "question";
    QTest::newRow("ok or cancel") << "okCancel";
    QTest::newRow("input box") << "input";
    QTest::newRow("password box") << "password";
}

void TestWidgetPrompt::textsAreShownAsTyped()
{
    QFETCH(QString, kind);
    WidgetPrompt prompt;
    QTimer timer;
    Seen seen;
    // The handler returns early until a visible modal dialog exists, then stops the timer before
    // rejecting so it cannot fire on another dialog.
    QObject::connect(&timer, &QTimer::timeout, [&timer, &seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == markup) {
                seen.found = true;
                seen.format = label->textFormat();
            }
        timer.stop();
        // Rejecting is the cancel path, which makes input and password return std::nullopt.
        dialog->reject();
    });
    timer.start(10);
    if (kind == QLatin1String("message"))
        prompt.message(markup, QStringLiteral("Teste"), PromptIcon::Warning);
    else if (kind == QLatin1String("question"))
        prompt.ask(markup, QStringLiteral("Teste"), PromptIcon::Question, true);
    else if (kind == QLatin1String("okCancel"))
        prompt.okCancel(markup, QStringLiteral("Teste"), PromptIcon::Warning);
    else if (kind == QLatin1String("input"))
        QCOMPARE(prompt.input(QStringLiteral("Teste"), markup, QString()), std::nullopt);
    else
        QCOMPARE(prompt.password(QStringLiteral("Teste"), markup), std::nullopt);
    QVERIFY2(seen.found, "no label showed the text");
    // Shown character for character: no heading drawn, no picture fetched.
    QCOMPARE(seen.format, Qt::PlainText);
}

void TestWidgetPrompt::enterAloneNeverRemoves_data()
{
    QTest::addColumn<bool>("removal");
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<int>("answer");
    // An ordinary question defaults to Yes and a removal to No, with or without a Cancel button.
    QTest::newRow("question") << false << false << int(PromptAnswer::Yes);
    QTest::newRow("question with cancel") << false << true << int(PromptAnswer::Yes);
    QTest::newRow("removal") << true << false << int(PromptAnswer::No);
    QTest::newRow("removal with cancel") << true << true << int(PromptAnswer::No);
}

void TestWidgetPrompt::enterAloneNeverRemoves()
{
    QFETCH(bool, removal);
    QFETCH(bool, withCancel);
    QFETCH(int, answer);
    WidgetPrompt prompt;
    QTimer timer;
    QString pressed;
    QObject::connect(&timer, &QTimer::timeout, [&timer, &pressed] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer.stop();
        // The default button's text is read before Enter is sent, so the check covers the default
        // as well as the answer.
        pressed = box->defaultButton() ? box->defaultButton()->text() : QString();
        // What a stray Enter, or a scanner's, does to the box.
        QTest::keyClick(box, Qt::Key_Return);
    });
    timer.start(10);
    const PromptAnswer got = removal
        ? prompt.askRemoval(QStringLiteral("Remover?"), QStringLiteral("Teste"), PromptIcon::Question, withCancel)
        : prompt.ask(QStringLiteral("Continuar?"), QStringLiteral("Teste"), PromptIcon::Question, withCancel);
    QCOMPARE(int(got), answer);
    // Button texts carry their mnemonic "&", so "&Sim" or "&Não".
    QCOMPARE(pressed, answer == int(PromptAnswer::Yes) ? QStringLiteral("&Sim") : QStringLiteral("&Não"));
}

QTEST_MAIN(TestWidgetPrompt)
#include "tst_widgetprompt.moc"
