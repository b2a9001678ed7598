/*
 * Tests how lookup addresses are built for parcel tracking and map searches, and the two browser
 * screens that load them. The address tests call the web functions directly against the settings.
 * The screen tests first call serveLocally so the patterns point at a LocalHttpServer, then drive
 * the screens' widgets with simulated input and wait for the view's loadFinished before reading
 * the server's recorded requests. init gives each test function a fresh work folder and scripted
 * prompt, and cleanup drops server, prompt and folder in that order; most screen tests end by
 * checking that the prompt recorded nothing.
 */
#include "LocalHttpServer.h"
#include "ScriptedPrompt.h"
#include "TestSupport.h"
#include "platform/Folders.h"
#include "web/AddressMapScreen.h"
#include "web/ParcelTrackingScreen.h"
#include "web/WebAddresses.h"
#include "web/WebWindows.h"
#include "widgets/Screens.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebEngineView>

#include <memory>
#include <unistd.h>

using web::LookUp;

// The browser engine is a prebuilt library: it deletes some of its objects through a base of
// another size and keeps allocations until the process ends. The sanitizers of our own build are
// told to leave those two findings to it; everything else they report still fails the test.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    // AddressSanitizer reads this hook once at startup, before main; the options are
    // colon-separated name=value pairs.
    return "new_delete_type_mismatch=0:detect_leaks=0";
}

namespace {

// Expected tracking pattern when no setting is stored; expected addresses are this prefix plus the
// encoded code.
const QString trackingDefault
    = QStringLiteral("https://websro.correios.com.br/sro_bin/txect01$.QueryList?P_LINGUA=001&P_TIPO=001&P_COD_UNI=");
// Expected map pattern when no setting is stored; configuredPatterns shows it is also what the CEP
// search falls back to.
const QString mapDefault = QStringLiteral("https://maps.google.com/maps?f=q&source=s_q&hl=pt-BR&geocode=&q=");

// A page for the browser to load, and the requests it made for anything but its icon.
LocalHttpServer::Reply page(const QByteArray&)
{
    // The request path is ignored, so every path gets this same page; tests compare the view's
    // title against "pagina local".
    return { 200, "<html><head><title>pagina local</title></head><body>ok</body></html>", "text/html" };
}

// Types as the keyboard does, accented letters included (QTest::keyClicks takes ASCII only).
void type(QWidget* box, const QString& text)
{
    // Each character goes out as its own click with Qt::Key_unknown and the character as text, so
    // the box receives "ã" or "Â" as typed text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The view may fetch "/favicon..." on its own after a page loads; dropping those keeps the
// comparison to what the screen asked for, in the server's recorded order.
QList<QByteArray> pageRequests(const LocalHttpServer& server)
{
    QList<QByteArray> out;
    for (const QByteArray& r : server.requests)
        if (!r.startsWith("/favicon"))
            out << r;
    return out;
}

} // namespace

class TestWeb : public QObject {
    Q_OBJECT
public:
    // As the main program prepares it. As root (containers, CI) the browser engine only runs
    // without its sandbox, which the local pages of these tests do not need.
    static void initMain()
    {
        // QTEST_MAIN calls initMain before the application object exists, which is when the
        // engine's environment must be set.
        webwindows::prepareApplication();
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

private Q_SLOTS:
    void init();
    void cleanup();

    void addresses_data();
    void addresses();
    void configuredPatterns_data();
    void configuredPatterns();
    void addressSearchNeedsCityStateAndStreet_data();
    void addressSearchNeedsCityStateAndStreet();

    void trackingLoadsTheTypedCode();
    void mapByAddressLoadsTheEncodedQuery();
    void stateLeftAtUfLeavesTheBrowserAsItWas();
    void emptyCepStillAsksTheMap();
    void rootWithTheSandboxOnGetsNoWindow();

private:
    // Created fresh by init for every test function and destroyed by cleanup.
    std::unique_ptr<TempWorkFolder> m_work;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Stays null unless the test calls serveLocally.
    std::unique_ptr<LocalHttpServer> m_server;
    void serveLocally();
};

// Runs before each test function, and once per data row for data-driven ones, so no settings or
// prompt records carry over.
void TestWeb::init()
{
    m_work = std::make_unique<TempWorkFolder>();
    m_prompt = std::make_unique<ScriptedPrompt>();
}

void TestWeb::cleanup()
{
    // The server goes first, then the prompt, then the work folder, the reverse of their creation.
    m_server.reset();
    m_prompt.reset();
    m_work.reset();
}

// Points both services at a page on this machine, so the windows load something real.
void TestWeb::serveLocally()
{
    // The base URL ends in a slash, so requests arrive as "/sro_bin/..." and "/maps?...". No CEP
    // pattern is stored here, so CEP searches also go to the "/maps" path.
    m_server = std::make_unique<LocalHttpServer>(page);
    settings::setValue(QLatin1String(web::trackingAddressSetting),
        m_server->baseUrl() + QStringLiteral("sro_bin/txect01$.QueryList?P_LINGUA=001&P_TIPO=001&P_COD_UNI="));
    settings::setValue(QLatin1String(web::mapAddressSetting),
        m_server->baseUrl() + QStringLiteral("maps?f=q&source=s_q&hl=pt-BR&geocode=&q="));
}

// Default addresses: the typed text percent-encoded (UTF-8) after the fixed prefix, and read back
// as one query value, so no "&", "#" or space of the text reaches the request as syntax.
void TestWeb::addresses_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");

    // A plain code needs no encoding, so the address is the prefix plus the code unchanged.
    QTest::newRow("tracking code") << web::trackingAddress(QStringLiteral("SS123456789BR"))
                                   << trackingDefault + QStringLiteral("SS123456789BR") << "P_COD_UNI"
                                   << "SS123456789BR";
    QTest::newRow("empty tracking code") << web::trackingAddress(QString()) << trackingDefault << "P_COD_UNI"
                                         << "";
    // "#" becomes %23, "&" %26 and "=" %3D, so "P_TIPO=2" stays inside P_COD_UNI's value and
    // cannot add a second P_TIPO.
    QTest::newRow("tracking code with # and &")
        << web::trackingAddress(QStringLiteral("AB#1&P_TIPO=2"))
        << trackingDefault + QStringLiteral("AB%231%26P_TIPO%3D2") << "P_COD_UNI"
        << "AB#1&P_TIPO=2";
    // City, " - ", state, a space, then the street; "Ã" is the UTF-8 bytes C3 83, each space is
    // %20 and "&" is %26.
    QTest::newRow("city, state, street") << web::mapAddress(QStringLiteral("SÃO PAULO"), QStringLiteral("SP"),
        QStringLiteral("RUA A & B")) << mapDefault + QStringLiteral("S%C3%83O%20PAULO%20-%20SP%20RUA%20A%20%26%20B")
                                         << "q"
                                         << "SÃO PAULO - SP RUA A & B";
    QTest::newRow("street with # and +") << web::mapAddress(
        QStringLiteral("GOIÂNIA"), QStringLiteral("GO"), QStringLiteral("QUADRA 5 #12 + LOTE"))
                                         << mapDefault
            + QStringLiteral("GOI%C3%82NIA%20-%20GO%20QUADRA%205%20%2312%20%2B%20LOTE")
                                         << "q"
                                         << "GOIÂNIA - GO QUADRA 5 #12 + LOTE";
    // Digits and a hyphen need no encoding, so the CEP reaches the address as written.
    QTest::newRow("cep") << web::mapCepAddress(QStringLiteral("01310-100")) << mapDefault + QStringLiteral("01310-100")
                         << "q"
                         << "01310-100";
    // An untouched mask gives "_____-___"; "_" is unreserved, so it passes through as is.
    QTest::newRow("empty cep: the mask's blanks and hyphen")
        << web::mapCepAddress(QStringLiteral("_____-___")) << mapDefault + QStringLiteral("_____-___") << "q"
        << "_____-___";
    QTest::newRow("half-typed cep") << web::mapCepAddress(QStringLiteral("74000-___"))
                                    << mapDefault + QStringLiteral("74000-___") << "q"
                                    << "74000-___";
}

void TestWeb::addresses()
{
    QFETCH(QUrl, address);
    QFETCH(QString, expected);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QVERIFY(address.isValid());
    QCOMPARE(address.toString(QUrl::FullyEncoded), expected);
    const QUrlQuery query(address);
    QCOMPARE(query.queryItemValue(key, QUrl::FullyDecoded), typed);
    // The fixed keys and none made from the typed text.
    QCOMPARE(query.queryItems().size(), key == QLatin1String("q") ? 5 : 3);
    // A "#" in the text that was not encoded would have started a fragment.
    QVERIFY(address.fragment().isNull());
}

// The shop may move a service: a configured web address replaces the default; anything else
// (a local file, a script, text that is no address) leaves the default in place.
void TestWeb::configuredPatterns_data()
{
    QTest::addColumn<QString>("trackingSetting");
    QTest::addColumn<QString>("mapSetting");
    QTest::addColumn<QString>("cepSetting");
    QTest::addColumn<QString>("tracking");
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("cep");

    // A null QString, unlike an empty one, makes configuredPatterns store nothing for that key.
    const QString none;
    QTest::newRow("none") << none << none << none << trackingDefault << mapDefault << mapDefault;
    QTest::newRow("all three") << "https://rastreio.exemplo.com.br/?codigo="
                               << "http://mapas.exemplo.com.br/busca?q="
                               << "https://cep.exemplo.com.br/mapa/"
                               << "https://rastreio.exemplo.com.br/?codigo="
                               << "http://mapas.exemplo.com.br/busca?q="
                               << "https://cep.exemplo.com.br/mapa/";
    // With no CEP setting, the CEP search uses the configured map pattern instead of the map
    // default.
    QTest::newRow("cep follows the map") << none << "http://mapas.exemplo.com.br/busca?q=" << none << trackingDefault
                                         << "http://mapas.exemplo.com.br/busca?q="
                                         << "http://mapas.exemplo.com.br/busca?q=";
    // All three values are refused. Because the map setting is refused, the CEP search falls back
    // to the map default, not to the refused value.
    QTest::newRow("not web addresses") << "file:///etc/passwd?x="
                                       << "javascript:alert(1)//"
                                       << "sem endereço" << trackingDefault << mapDefault << mapDefault;
}

void TestWeb::configuredPatterns()
{
    QFETCH(QString, trackingSetting);
    QFETCH(QString, mapSetting);
    QFETCH(QString, cepSetting);
    QFETCH(QString, tracking);
    QFETCH(QString, map);
    QFETCH(QString, cep);
    const std::pair<const char*, QString> configured[] = { { web::trackingAddressSetting, trackingSetting },
        { web::mapAddressSetting, mapSetting }, { web::mapCepAddressSetting, cepSetting } };
    // Only non-null values are written, so the "none" entries leave their keys absent from the
    // settings.
    for (const auto& [key, value] : configured)
        if (!value.isNull())
            settings::setValue(QLatin1String(key), value);
    QCOMPARE(web::pattern(LookUp::Tracking), tracking);
    QCOMPARE(web::pattern(LookUp::MapByAddress), map);
    QCOMPARE(web::pattern(LookUp::MapByCep), cep);
    // Checks that mapCepAddress really uses the chosen pattern and appends "01310-100" unencoded.
    QCOMPARE(web::mapCepAddress(QStringLiteral("01310-100")).toString(QUrl::FullyEncoded),
        cep + QStringLiteral("01310-100"));
}

void TestWeb::addressSearchNeedsCityStateAndStreet_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("street");
    QTest::addColumn<bool>("searchable");
    QTest::newRow("complete") << "MANAUS"
                              << "AM"
                              << "AV EDUARDO RIBEIRO" << true;
    QTest::newRow("Federal District") << "BRASILIA"
                                      << "DF"
                                      << "QUADRA 5" << true;
    // "UF" is the state box's placeholder text; taken as a value it does not count as a state.
    QTest::newRow("state left at UF") << "MANAUS"
                                      << "UF"
                                      << "AV EDUARDO RIBEIRO" << false;
    QTest::newRow("no state") << "MANAUS"
                              << ""
                              << "AV EDUARDO RIBEIRO" << false;
    // Only a real state abbreviation counts; "DF" counts, "XX" does not.
    QTest::newRow("not a state") << "MANAUS"
                                 << "XX"
                                 << "AV EDUARDO RIBEIRO" << false;
    QTest::newRow("no city") << ""
                             << "AM"
                             << "AV EDUARDO RIBEIRO" << false;
    QTest::newRow("no street") << "MANAUS"
                               << "AM"
                               << "" << false;
    // A street of spaces only counts as no street.
    QTest::newRow("blank street") << "MANAUS"
                                  << "AM"
                                  << "   " << false;
}

void TestWeb::addressSearchNeedsCityStateAndStreet()
{
    QFETCH(QString, city);
    QFETCH(QString, state);
    QFETCH(QString, street);
    QFETCH(bool, searchable);
    QCOMPARE(web::addressSearchable(city, state, street), searchable);
}

void TestWeb::trackingLoadsTheTypedCode()
{
    serveLocally();
    TFormRastrear screen;
    screen.show();
    // The first click gives the box focus so the key clicks reach it.
    QTest::mouseClick(screen.codeBox(), Qt::LeftButton);
    QTest::keyClicks(screen.codeBox(), QStringLiteral("ss123456789br"));
    // Lowercase input appears uppercase in the box.
    QCOMPARE(screen.codeBox()->text(), QStringLiteral("SS123456789BR"));
    // The spy is made before the click, so a fast loadFinished is not missed.
    QSignalSpy loaded(screen.browser(), &QWebEngineView::loadFinished);
    QTest::mouseClick(screen.trackButton(), Qt::LeftButton);
    // Waits up to 20 seconds for the first loadFinished; its bool argument must be true for a
    // successful load.
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.first().first().toBool(), true);
    // Exactly one page request, carrying the uppercased code.
    QCOMPARE(pageRequests(*m_server),
        QList<QByteArray> { "/sro_bin/txect01$.QueryList?P_LINGUA=001&P_TIPO=001&P_COD_UNI=SS123456789BR" });
    QCOMPARE(screen.browser()->title(), QStringLiteral("pagina local"));
    // The screen's own record of the last address must match what the view holds.
    QCOMPARE(screen.lastAddress(), screen.browser()->url());

    // A click in the box selects the code, ready to be typed over.
    QTest::mouseClick(screen.codeBox(), Qt::LeftButton);
    QCOMPARE(screen.codeBox()->selectedText(), QStringLiteral("SS123456789BR"));
    QVERIFY(m_prompt->shown.isEmpty());
}

void TestWeb::mapByAddressLoadsTheEncodedQuery()
{
    serveLocally();
    TFormMapsGoogle screen;
    screen.show();
    // The state box starts with 27 entries, no current text, and "UF" shown only as a placeholder.
    QCOMPARE(screen.stateBox()->count(), 27);
    QCOMPARE(screen.stateBox()->currentText(), QString());
    QCOMPARE(screen.stateBox()->placeholderText(), QStringLiteral("UF"));
    // Typed in lowercase, but the request below carries "S%C3%83O PAULO", so the screen uppercases
    // before building the address.
    type(screen.cityBox(), QStringLiteral("são paulo"));
    // Set directly instead of typed, which picks the "SP" entry.
    screen.stateBox()->setCurrentText(QStringLiteral("SP"));
    type(screen.streetBox(), QStringLiteral("rua a & b"));
    QSignalSpy loaded(screen.browser(), &QWebEngineView::loadFinished);
    QTest::mouseClick(screen.mapButton(), Qt::LeftButton);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(pageRequests(*m_server),
        QList<QByteArray> { "/maps?f=q&source=s_q&hl=pt-BR&geocode=&q=S%C3%83O%20PAULO%20-%20SP%20RUA%20A%20%26%20B" });
    QVERIFY(m_prompt->shown.isEmpty());
}

void TestWeb::stateLeftAtUfLeavesTheBrowserAsItWas()
{
    serveLocally();
    TFormMapsGoogle screen;
    screen.show();
    // Typed without the hyphen; the box's mask adds it, as the request "q=01310-100" shows.
    QTest::keyClicks(screen.cepBox(), QStringLiteral("01310100"));
    QSignalSpy loaded(screen.browser(), &QWebEngineView::loadFinished);
    QTest::mouseClick(screen.cepButton(), Qt::LeftButton);
    QVERIFY(loaded.wait(20000));
    // The address after the first search is kept to prove that the refused search changes nothing.
    const QUrl before = screen.browser()->url();

    // The state is left at its placeholder, so the search below is refused.
    type(screen.cityBox(), QStringLiteral("SÃO PAULO"));
    QTest::keyClicks(screen.streetBox(), QStringLiteral("RUA A"));
    // No wait follows: the refusal is shown during the click and no load starts.
    QTest::mouseClick(screen.mapButton(), Qt::LeftButton);
    QCOMPARE(m_prompt->messages(),
        QStringList { QStringLiteral("Preencha os campos acima para pesquisar! Cidade, UF e Rua") });
    QCOMPARE(m_prompt->shown.first().icon, PromptIcon::Information);
    QCOMPARE(screen.browser()->url(), before);
    QCOMPARE(screen.lastAddress(), before);
    // Only the CEP search reached the server; the refused map search sent no request.
    QCOMPARE(pageRequests(*m_server), QList<QByteArray> { "/maps?f=q&source=s_q&hl=pt-BR&geocode=&q=01310-100" });
}

void TestWeb::emptyCepStillAsksTheMap()
{
    serveLocally();
    TFormMapsGoogle screen;
    screen.show();
    QSignalSpy loaded(screen.browser(), &QWebEngineView::loadFinished);
    // The button is clicked with the mask untouched; the search still runs with the mask's blanks
    // as the query.
    QTest::mouseClick(screen.cepButton(), Qt::LeftButton);
    QVERIFY(loaded.wait(20000));
    QCOMPARE(pageRequests(*m_server), QList<QByteArray> { "/maps?f=q&source=s_q&hl=pt-BR&geocode=&q=_____-___" });
    QVERIFY(m_prompt->shown.isEmpty());
}

// Started by root with its sandbox on, the browser engine would end the program: the windows say
// why instead of opening.
void TestWeb::rootWithTheSandboxOnGetsNoWindow()
{
    if (::geteuid() != 0)
        QSKIP("only root meets this refusal");
    QStringList opened;
    // Each dialog the screens would run is recorded by title and rejected at once instead of
    // blocking.
    screens::ScopedInterceptor i([&](QDialog* d) {
        opened << d->windowTitle();
        return int(QDialog::Rejected);
    });
    // Saved so the variable that initMain may have set can be restored after the refusal check.
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // With the variable unset, the engine counts as sandboxed, which the screens refuse under
    // root.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    TFormRastrear::open();
    TFormMapsGoogle::open();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
    // Neither window reached the dialog stage; each open gave one message instead, two in all.
    QCOMPARE(opened, QStringList());
    QCOMPARE(m_prompt->messages().size(), 2);
    QVERIFY(m_prompt->lastMessage().contains(QStringLiteral("root")));

    // With the variable restored, open goes ahead and its dialog reaches the interceptor.
    TFormMapsGoogle::open();
    QCOMPARE(opened, QStringList { QStringLiteral("Localizar Endereço") });
}

QTEST_MAIN(TestWeb)
#include "tst_web.moc"
