#include "widgets/WidgetPrompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

// Text of an invoice's description as a supplier's file may bring it.
const QString markup = QStringLiteral("<h1>PROMOÇÃO</h1><img src=\"http://127.0.0.1:9/x.png\"> CABO & <b>FONTE</b>");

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

QTEST_MAIN(TestWidgetPrompt)
#include "tst_widgetprompt.moc"
