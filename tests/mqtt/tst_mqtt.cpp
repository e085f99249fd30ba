// Publishing a monitoring station to a real mosquitto broker started by the
// test: broker URLs and password files, delivery over plain TCP, TLS and with
// a password, a broker that goes away and comes back, the retained status and
// its last will when the station is killed, Home Assistant discovery, and
// throttled live readings.

#include "MemoryOutbox.h"
#include "common/MosquittoBroker.h"
#include "common/SettableMeterClock.h"
#include "common/TestMain.h"
#include "mqtt/StationPublisher.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

namespace {

constexpr int kWaitMs = 60000;

// The ids of the interval and event messages received, in arrival order.
QList<qint64> receivedIds(MosquittoSubscriber& subscriber, const QString& station)
{
    QList<qint64> ids;
    for (const auto& [topic, payload] : subscriber.messages()) {
        if (topic == QStringLiteral("audimark/%1/interval").arg(station) ||
            topic == QStringLiteral("audimark/%1/event").arg(station))
            ids.append(qint64(QJsonDocument::fromJson(payload).object().value("id").toDouble()));
    }
    return ids;
}

QList<qint64> oneTo(qint64 n)
{
    QList<qint64> ids;
    for (qint64 id = 1; id <= n; ++id)
        ids.append(id);
    return ids;
}

void appendIntervals(MemoryOutbox& outbox, StationPublisher& publisher, int count)
{
    for (int i = 0; i < count; ++i) {
        outbox.append(i % 3 == 2 ? QStringLiteral("event") : QStringLiteral("interval"),
                      {{QStringLiteral("laeq_db"), 50.0 + i}});
        publisher.publishPending();
    }
}

QString writePasswordFile(const QTemporaryDir& dir, const QByteArray& content, int mode)
{
    const QString path = dir.filePath(QStringLiteral("mqtt-password"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        return {};
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

} // namespace

class TestMqtt : public QObject
{
    Q_OBJECT

private slots:
    void brokerUrls_data();
    void brokerUrls();
    void passwordFiles_data();
    void passwordFiles();
    void delivery_data();
    void delivery();
    void refusedConnections_data();
    void refusedConnections();
    void stopSendsWhatIsPending();
    void brokerAwayAndBack();
    void lastWillWhenKilled();
    void readingsThrottled();
};

void TestMqtt::brokerUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("shown"); // the settings as displayName(), or a word of the error

    QTest::newRow("plain") << "mqtt://broker.lan" << true << "mqtt://broker.lan:1883";
    QTest::newRow("user and port")
        << "mqtt://station7@10.0.0.2:1884" << true << "mqtt://station7@10.0.0.2:1884";
    QTest::newRow("tls default port") << "mqtts://broker.lan" << true << "mqtts://broker.lan:8883";
    QTest::newRow("ipv6") << "mqtt://[::1]:1885" << true << "mqtt://[::1]:1885";
    QTest::newRow("password") << "mqtt://station7:s3cret@broker.lan" << false << "password";
    QTest::newRow("empty password") << "mqtt://station7:@broker.lan" << false << "password";
    QTest::newRow("other scheme") << "http://broker.lan" << false << "mqtt://";
    QTest::newRow("no host") << "mqtt://:1883" << false << "host";
    QTest::newRow("path") << "mqtt://broker.lan/noise" << false << "path";
}

void TestMqtt::brokerUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QFETCH(QString, shown);
    QString error;
    const std::optional<MqttSettings> settings = parseMqttUrl(url, error);
    QCOMPARE(settings.has_value(), valid);
    if (valid) {
        QCOMPARE(settings->displayName(), shown);
    } else {
        QVERIFY2(error.contains(shown), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("s3cret")), qPrintable(error));
    }
}

void TestMqtt::passwordFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("password"); // empty: refused

    QTest::newRow("first line") << QByteArray("pa ss\r\nsecond\n") << 0600 << "pa ss";
    QTest::newRow("no newline") << QByteArray("pass") << 0640 << "pass";
    QTest::newRow("readable by all") << QByteArray("pass\n") << 0644 << "";
    QTest::newRow("empty first line") << QByteArray("\npass\n") << 0600 << "";
}

void TestMqtt::passwordFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, password);
    QTemporaryDir dir;
    const QString path = writePasswordFile(dir, content, mode);
    QString error;
    const std::optional<QString> read = readMqttPasswordFile(path, error);
    QCOMPARE(read.value_or(QString()), password);
    if (!read) {
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("pass\n")), qPrintable(error));
    }
}

void TestMqtt::delivery_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("password");

    QTest::newRow("plain") << false << false;
    QTest::newRow("tls with a CA file") << true << false;
    QTest::newRow("password file") << false << true;
}

// Messages stored before and after the connection arrive once each, in order;
// the station says "online" and its discovery configs are kept; a clean stop
// leaves "offline".
void TestMqtt::delivery()
{
    QFETCH(bool, tls);
    QFETCH(bool, password);
    MosquittoBroker broker;
    if (tls)
        broker.useTls();
    if (password)
        broker.requirePassword(QStringLiteral("station"), QStringLiteral("noise-pass"));
    QVERIFY2(broker.start(), qPrintable(broker.error()));
    MosquittoSubscriber subscriber(broker, QStringLiteral("audimark/#"));
    QVERIFY2(subscriber.start(), qPrintable(subscriber.error()));

    QString error;
    std::optional<MqttSettings> settings = parseMqttUrl(broker.url(), error);
    QVERIFY2(settings, qPrintable(error));
    settings->station = QStringLiteral("yard-1");
    if (tls)
        settings->caFile = broker.caFile();
    QTemporaryDir dir;
    if (password)
        settings->passwordFile = writePasswordFile(dir, "noise-pass\n", 0600);
    MemoryOutbox outbox;
    StationPublisher publisher(*settings, outbox);
    QSignalSpy errors(&publisher, &StationPublisher::errorOccurred);
    appendIntervals(outbox, publisher, 3);
    QVERIFY2(publisher.start(), qPrintable(publisher.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected(), kWaitMs);
    appendIntervals(outbox, publisher, 4);
    QTRY_COMPARE_WITH_TIMEOUT(outbox.sentCount(), 7, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(receivedIds(subscriber, "yard-1"), oneTo(7), kWaitMs);
    QCOMPARE(subscriber.payloads("audimark/yard-1/status").value(0), QByteArray("online"));
    QCOMPARE(errors.count(), 0);

    QCOMPARE(broker.retained("audimark/yard-1/status"), QByteArray("online"));
    const QJsonObject level =
        QJsonDocument::fromJson(
            broker.retained("homeassistant/sensor/audimark_yard_1/level/config"))
            .object();
    QCOMPARE(level.value("state_topic").toString(), QStringLiteral("audimark/yard-1/reading"));
    QCOMPARE(level.value("availability_topic").toString(),
             QStringLiteral("audimark/yard-1/status"));
    const QJsonObject leq =
        QJsonDocument::fromJson(broker.retained("homeassistant/sensor/audimark_yard_1/leq/config"))
            .object();
    QCOMPARE(leq.value("state_topic").toString(), QStringLiteral("audimark/yard-1/interval"));
    const QJsonObject event =
        QJsonDocument::fromJson(
            broker.retained("homeassistant/binary_sensor/audimark_yard_1/event/config"))
            .object();
    QCOMPARE(event.value("state_topic").toString(), QStringLiteral("audimark/yard-1/event"));
    for (const QJsonObject& config : {level, leq, event})
        QCOMPARE(config.value("device").toObject().value("identifiers").toArray().first(),
                 QJsonValue(QStringLiteral("audimark_yard_1")));

    publisher.stop();
    QVERIFY(!publisher.isConnected());
    QCOMPARE(broker.retained("audimark/yard-1/status"), QByteArray("offline"));
}

void TestMqtt::refusedConnections_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("reason");

    QTest::newRow("wrong password") << false << QByteArray("not-the-pass\n") << "authori";
    QTest::newRow("certificate of another authority") << true << QByteArray() << "TLS";
}

// A broker that refuses the station is told as an error that does not
// carry the password, and nothing is marked sent.
void TestMqtt::refusedConnections()
{
    QFETCH(bool, tls);
    QFETCH(QByteArray, password);
    QFETCH(QString, reason);
    MosquittoBroker broker;
    if (tls)
        broker.useTls();
    else
        broker.requirePassword(QStringLiteral("station"), QStringLiteral("noise-pass"));
    QVERIFY2(broker.start(), qPrintable(broker.error()));
    QString error;
    std::optional<MqttSettings> settings = parseMqttUrl(broker.url(), error);
    QVERIFY2(settings, qPrintable(error));
    settings->station = QStringLiteral("refused");
    QTemporaryDir dir;
    if (!password.isEmpty())
        settings->passwordFile = writePasswordFile(dir, password, 0600);
    MemoryOutbox outbox;
    StationPublisher publisher(*settings, outbox);
    QSignalSpy errors(&publisher, &StationPublisher::errorOccurred);
    appendIntervals(outbox, publisher, 2);
    QVERIFY2(publisher.start(), qPrintable(publisher.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), kWaitMs);
    const QString text = errors.first().first().toString();
    QVERIFY2(text.contains(reason, Qt::CaseInsensitive), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("pass")), qPrintable(text));
    QVERIFY(!publisher.isConnected());
    QCOMPARE(outbox.sentCount(), 0);
}

// The messages stored just before the end are sent before "offline".
void TestMqtt::stopSendsWhatIsPending()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.error()));
    MosquittoSubscriber subscriber(broker, QStringLiteral("audimark/#"));
    QVERIFY2(subscriber.start(), qPrintable(subscriber.error()));
    QString error;
    std::optional<MqttSettings> settings = parseMqttUrl(broker.url(), error);
    QVERIFY2(settings, qPrintable(error));
    settings->station = QStringLiteral("ending");
    MemoryOutbox outbox;
    StationPublisher publisher(*settings, outbox);
    QVERIFY2(publisher.start(), qPrintable(publisher.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected(), kWaitMs);
    appendIntervals(outbox, publisher, StationPublisher::kWindow + 5);
    publisher.stop(std::chrono::seconds(60));
    QCOMPARE(outbox.sentCount(), StationPublisher::kWindow + 5);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("audimark/ending/status"),
                              (QList<QByteArray>{"online", "offline"}), kWaitMs);
    QCOMPARE(receivedIds(subscriber, "ending"), oneTo(StationPublisher::kWindow + 5));
    QCOMPARE(subscriber.messages().last().first, QStringLiteral("audimark/ending/status"));
}

// Messages stored while the broker is down reach it once it is back: all of
// them, in order, none twice.
void TestMqtt::brokerAwayAndBack()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.error()));
    MosquittoSubscriber subscriber(broker, QStringLiteral("audimark/#"));
    QVERIFY2(subscriber.start(), qPrintable(subscriber.error()));
    QString error;
    std::optional<MqttSettings> settings = parseMqttUrl(broker.url(), error);
    QVERIFY2(settings, qPrintable(error));
    settings->station = QStringLiteral("away");
    settings->reconnectMaxSeconds = 2;
    MemoryOutbox outbox;
    StationPublisher publisher(*settings, outbox);
    QSignalSpy errors(&publisher, &StationPublisher::errorOccurred);
    QVERIFY2(publisher.start(), qPrintable(publisher.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected(), kWaitMs);
    appendIntervals(outbox, publisher, 3);
    QTRY_COMPARE_WITH_TIMEOUT(outbox.sentCount(), 3, kWaitMs);

    broker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!publisher.isConnected(), kWaitMs);
    appendIntervals(outbox, publisher, 5);
    // At least one attempt to reconnect has failed meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 2, kWaitMs);
    QCOMPARE(outbox.sentCount(), 3);
    appendIntervals(outbox, publisher, 2);

    QVERIFY2(broker.startAgain(), qPrintable(broker.error()));
    QTRY_COMPARE_WITH_TIMEOUT(outbox.sentCount(), 10, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(receivedIds(subscriber, "away"), oneTo(10), kWaitMs);
    QCOMPARE(subscriber.payloads("audimark/away/status").last(), QByteArray("online"));
}

// A station that dies without a word shows "offline": the broker sends its
// last will.
void TestMqtt::lastWillWhenKilled()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.error()));
    MosquittoSubscriber subscriber(broker, QStringLiteral("audimark/killed/status"));
    QVERIFY2(subscriber.start(), qPrintable(subscriber.error()));
    QProcess station;
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(QCoreApplication::applicationDirPath() + QStringLiteral("/audimark_mqtt_station"),
                  {broker.url(), QStringLiteral("killed")});
    QVERIFY2(station.waitForStarted(kWaitMs), qPrintable(station.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("audimark/killed/status"),
                              QList<QByteArray>{"online"}, kWaitMs);
    QCOMPARE(broker.retained("audimark/killed/status"), QByteArray("online"));

    ::kill(pid_t(station.processId()), SIGKILL);
    QVERIFY(station.waitForFinished(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.payloads("audimark/killed/status"),
                              (QList<QByteArray>{"online", "offline"}), kWaitMs);
    QCOMPARE(broker.retained("audimark/killed/status"), QByteArray("offline"));
}

// One reading a second at most; a reading that came too soon is dropped,
// not delayed.
void TestMqtt::readingsThrottled()
{
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.error()));
    MosquittoSubscriber subscriber(broker, QStringLiteral("audimark/#"));
    QVERIFY2(subscriber.start(), qPrintable(subscriber.error()));
    QString error;
    std::optional<MqttSettings> settings = parseMqttUrl(broker.url(), error);
    QVERIFY2(settings, qPrintable(error));
    settings->station = QStringLiteral("live");
    MemoryOutbox outbox;
    SettableMeterClock clock;
    StationPublisher publisher(*settings, outbox);
    publisher.setClock(clock);
    publisher.setReadingEvery(1000);
    QVERIFY2(publisher.start(), qPrintable(publisher.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected(), kWaitMs);
    int previous = 0;
    for (const int ms : {0, 400, 600, 999, 1000, 1500}) {
        clock.advance(ms - previous);
        previous = ms;
        publisher.publishReading({{QStringLiteral("level_db"), 40.0 + ms / 100.0}});
    }
    // The interval follows the readings on the same connection: once it is
    // there, so are they.
    appendIntervals(outbox, publisher, 1);
    QTRY_COMPARE_WITH_TIMEOUT(receivedIds(subscriber, "live"), oneTo(1), kWaitMs);
    QCOMPARE(subscriber.payloads("audimark/live/reading"),
             (QList<QByteArray>{R"({"level_db":40})", R"({"level_db":50})"}));
}

AUDIMARK_TEST_MAIN_CORE(TestMqtt)

#include "tst_mqtt.moc"
