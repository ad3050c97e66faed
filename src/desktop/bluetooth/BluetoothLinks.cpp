/*
 * Carries one connection to a console or a strap, over GATT or RFCOMM, through the states Opening,
 * Ready and Closed. A GATT link advances by signals: connect, discover the services, choose one,
 * discover its details, enable its notifications, and only then become ready. For the fitness
 * machine service the last step is a set of reads and descriptor writes, counted down to
 * readiness. Both kinds of link report through the shared `Link` methods, which check the state
 * first, so a repeated signal or one that comes after the close is not passed on.
 */
#include "desktop/bluetooth/BluetoothLinks.h"

#include <QBluetoothAddress>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyDescriptor>
#include <QUuid>
#include <optional>
#include <utility>

namespace pacelink::desktop {

namespace {

// The MTU is not known on the D-Bus back-end, so writes stay within the smallest one.
constexpr int kWriteChunk = 20;

// The client configuration is a 16-bit little-endian value: bit 0 asks for notifications and bit 1
// for indications, so 0x0001 travels as 01 00.
const QByteArray kEnableNotifications = QByteArray::fromHex("0100");
const QByteArray kEnableIndications = QByteArray::fromHex("0200");

}  // namespace

QBluetoothUuid toBluetoothUuid(const std::string& canonical) {
    return QBluetoothUuid(QUuid::fromString(QString::fromStdString(canonical)));
}

// Identifiers are compared as plain strings, so they need one spelling: upper case, no braces. The
// heart rate service, 0x180D, becomes 0000180D-0000-1000-8000-00805F9B34FB.
std::string canonicalText(const QBluetoothUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

void Link::becomeReady() {
    // Only an opening link can become ready, so a second confirmation is ignored and a closed link
    // cannot come back.
    if (state_ != State::Opening) return;
    state_ = State::Ready;
    if (callbacks_.ready) callbacks_.ready();
}

void Link::becomeLost() {
    if (state_ == State::Ready && callbacks_.lost) {
        // The state changes before the callback runs, so an error that follows the disconnect, or
        // a close made from inside the callback, does not report the loss again.
        state_ = State::Closed;
        callbacks_.lost();
        return;
    }
    if (state_ == State::Opening) fail("the connection closed while it was being set up");
}

void Link::fail(const std::string& reason) {
    // An error on a ready link is reported as a loss; `failed` is kept for links that never became
    // ready.
    if (state_ == State::Ready) return becomeLost();
    if (state_ != State::Opening) return;
    state_ = State::Closed;
    if (callbacks_.failed) callbacks_.failed(reason);
}

void Link::deliver(const QByteArray& bytes) {
    if (state_ == State::Ready && callbacks_.received) callbacks_.received(bytes);
}

void Link::deliverFitness(link::FitnessCharacteristic characteristic, const QByteArray& value) {
    if (state_ != State::Closed && callbacks_.fitnessValue) callbacks_.fitnessValue(characteristic, value);
}

void Link::foundFitnessMachine(link::MachineType type) {
    if (state_ == State::Opening && callbacks_.fitnessMachine) callbacks_.fitnessMachine(type);
}

GattLink::GattLink(const QBluetoothDeviceInfo& device, GattRole role, ConsoleUuids uuids,
                   LinkCallbacks callbacks)
    : Link(std::move(callbacks)), role_(role), uuids_(std::move(uuids)) {
    controller_ = QLowEnergyController::createCentral(device, this);
    // Every signal is connected before the controller starts.
    connect(controller_, &QLowEnergyController::connected, this, [this] { controller_->discoverServices(); });
    connect(controller_, &QLowEnergyController::discoveryFinished, this, [this] { chooseService(); });
    connect(controller_, &QLowEnergyController::disconnected, this, [this] { becomeLost(); });
    connect(controller_, &QLowEnergyController::errorOccurred, this,
            [this](QLowEnergyController::Error) { fail(controller_->errorString().toStdString()); });
    controller_->connectToDevice();
}

GattLink::~GattLink() {
    // The signals are cut before the disconnect, so closing the connection cannot call back into
    // an object that is being destroyed.
    if (controller_) {
        controller_->disconnect(this);
        controller_->disconnectFromDevice();
    }
    if (service_) service_->disconnect(this);
}

// Lists the services to look for, in order of preference. A strap has just one, with its
// measurement characteristic; a console has the known serial services, or the single one the
// settings name.
std::vector<SerialService> GattLink::candidates() const {
    if (role_ == GattRole::HeartRateStrap) {
        return {{canonicalText(QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::HeartRate)),
                 {canonicalText(QBluetoothUuid(QBluetoothUuid::CharacteristicType::HeartRateMeasurement))},
                 {}}};
    }
    if (uuids_.service.empty()) return knownSerialServices();
    SerialService named{uuids_.service, {}, {}};
    // A named service keeps the known preferences when it is one of the known ones.
    for (const SerialService& known : knownSerialServices()) {
        if (known.service == uuids_.service) named = known;
    }
    // A characteristic from the settings replaces the known preferences for its direction only;
    // the other direction keeps its own.
    if (!uuids_.notify.empty()) named.notify = {uuids_.notify};
    if (!uuids_.write.empty()) named.write = {uuids_.write};
    return {named};
}

void GattLink::chooseService() {
    const QList<QBluetoothUuid> offered = controller_->services();
    std::vector<SerialService> candidates = this->candidates();
    // The standard service says what each value means, so it wins over a serial-like one
    // that the same console may offer, unless the settings name the service to use.
    const QBluetoothUuid fitness(link::kFitnessMachineService);
    fitnessMachine_ = role_ == GattRole::Console && uuids_.service.empty() && offered.contains(fitness);
    // The characteristic lists stay empty because `setUpFitnessMachine` finds its characteristics
    // by their standard numbers.
    if (fitnessMachine_) candidates = {{canonicalText(fitness), {}, {}}};
    for (const SerialService& candidate : candidates) {
        const QBluetoothUuid uuid = toBluetoothUuid(candidate.service);
        // The order of the candidates decides, not the order in which the device lists its
        // services: the first candidate on offer is taken and the loop ends there.
        if (!offered.contains(uuid)) continue;
        chosen_ = candidate;
        service_ = controller_->createServiceObject(uuid, this);
        if (!service_) break;
        connect(service_, &QLowEnergyService::stateChanged, this,
                [this](QLowEnergyService::ServiceState state) {
                    // Characteristics and descriptors can be looked up only once the details are
                    // discovered, so set-up waits for this state.
                    if (state == QLowEnergyService::RemoteServiceDiscovered) setUpService();
                });
        connect(service_, &QLowEnergyService::characteristicChanged, this,
                [this](const QLowEnergyCharacteristic& characteristic, const QByteArray& value) {
                    heard(characteristic, value);
                });
        connect(service_, &QLowEnergyService::characteristicRead, this,
                [this](const QLowEnergyCharacteristic& characteristic, const QByteArray& value) {
                    heard(characteristic, value);
                    if (fitnessMachine_) setUpStepDone();
                });
        connect(
            service_, &QLowEnergyService::descriptorWritten, this,
            [this](const QLowEnergyDescriptor& descriptor, const QByteArray&) {
                if (descriptor.type() != QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration)
                    return;
                // A serial-like service or a strap has one descriptor to write, so its
                // confirmation alone makes the link ready; a fitness machine has several and
                // counts them.
                if (fitnessMachine_) return setUpStepDone();
                becomeReady();
            });
        // Through `fail`, a service error ends the set-up of an opening link and counts as a loss
        // on a ready one.
        connect(service_, &QLowEnergyService::errorOccurred, this,
                [this](QLowEnergyService::ServiceError) { fail("the service reported an error"); });
        service_->discoverDetails();
        return;
    }
    fail(role_ == GattRole::Console ? "the device offers no known console service"
                                    : "the device offers no heart rate service");
}

void GattLink::heard(const QLowEnergyCharacteristic& characteristic, const QByteArray& value) {
    if (!fitnessMachine_) return deliver(value);
    bool isShort = false;
    const quint16 uuid = characteristic.uuid().toUInt16(&isShort);
    // The fitness characteristics are told apart by their 16-bit numbers; a UUID that has no such
    // short form is dropped.
    if (isShort) deliverFitness(static_cast<link::FitnessCharacteristic>(uuid), value);
}

void GattLink::setUpFitnessMachine() {
    using link::FitnessCharacteristic;
    auto find = [this](FitnessCharacteristic characteristic) {
        return service_->characteristic(QBluetoothUuid(static_cast<quint16>(characteristic)));
    };
    std::optional<link::MachineType> type;
    QLowEnergyCharacteristic data;
    // The data characteristic reveals the kind of machine, and the first match wins: a console
    // with both treadmill and indoor bike data is taken for a treadmill.
    for (link::MachineType candidate : {link::MachineType::Treadmill, link::MachineType::IndoorBike,
                                        link::MachineType::CrossTrainer, link::MachineType::Rower}) {
        data = find(link::dataCharacteristic(candidate));
        if (data.isValid()) {
            type = candidate;
            break;
        }
    }
    const QLowEnergyCharacteristic feature = find(FitnessCharacteristic::Feature);
    if (!type || !feature.isValid()) return fail("the fitness machine service has no feature or data value");
    foundFitnessMachine(*type);

    std::vector<QLowEnergyCharacteristic> reads{feature};
    for (FitnessCharacteristic range :
         {FitnessCharacteristic::SpeedRange, FitnessCharacteristic::InclineRange,
          FitnessCharacteristic::ResistanceRange}) {
        // The ranges are optional: one the console lacks is neither read nor counted.
        if (const QLowEnergyCharacteristic found = find(range); found.isValid()) reads.push_back(found);
    }
    std::vector<std::pair<QLowEnergyDescriptor, QByteArray>> enables;
    auto enable = [&](const QLowEnergyCharacteristic& characteristic, const QByteArray& how) {
        const QLowEnergyDescriptor config =
            characteristic.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
        // A characteristic without this descriptor is left out of the count too; a step that can
        // never be confirmed would keep the link from becoming ready.
        if (config.isValid()) enables.emplace_back(config, how);
    };
    enable(data, kEnableNotifications);
    if (const QLowEnergyCharacteristic status = find(FitnessCharacteristic::Status); status.isValid())
        enable(status, kEnableNotifications);
    // The Control Point answers by indication and takes its requests with a response.
    writeTo_ = find(FitnessCharacteristic::ControlPoint);
    writeMode_ = QLowEnergyService::WriteWithResponse;
    if (writeTo_.isValid()) enable(writeTo_, kEnableIndications);

    // The count is complete before the first request goes out, so an early answer cannot bring it
    // to zero too soon. A treadmill with speed and incline ranges, a status and a Control Point
    // has 3 reads and 3 descriptor writes, so the sixth answer makes the link ready.
    setUpStepsLeft_ = static_cast<int>(reads.size() + enables.size());
    for (const QLowEnergyCharacteristic& characteristic : reads) service_->readCharacteristic(characteristic);
    for (const auto& [config, how] : enables) service_->writeDescriptor(config, how);
}

void GattLink::setUpStepDone() {
    // Once the count is zero, further reads or descriptor writes change nothing.
    if (setUpStepsLeft_ > 0 && --setUpStepsLeft_ == 0) becomeReady();
}

void GattLink::setUpService() {
    if (fitnessMachine_) return setUpFitnessMachine();
    std::vector<CharacteristicFacts> facts;
    for (const QLowEnergyCharacteristic& characteristic : service_->characteristics()) {
        const auto properties = characteristic.properties();
        // The properties are copied into plain values, so `chooseSerialCharacteristics` can weigh
        // them against the preferences without Qt's types.
        facts.push_back({canonicalText(characteristic.uuid()),
                         properties.testFlag(QLowEnergyCharacteristic::Notify),
                         properties.testFlag(QLowEnergyCharacteristic::Indicate),
                         properties.testFlag(QLowEnergyCharacteristic::Write),
                         properties.testFlag(QLowEnergyCharacteristic::WriteNoResponse)});
    }
    std::string listenTo;
    if (role_ == GattRole::Console) {
        const auto choice = chooseSerialCharacteristics(facts, chosen_.notify, chosen_.write);
        if (!choice) return fail("the console service has no characteristic to notify or to write");
        listenTo = choice->notify;
        writeTo_ = service_->characteristic(toBluetoothUuid(choice->write));
        // The write mode follows the chosen characteristic and is used for each later `send`.
        writeMode_ = choice->mode == WriteMode::WithoutResponse ? QLowEnergyService::WriteWithoutResponse
                                                                : QLowEnergyService::WriteWithResponse;
    } else {
        // The strap's only candidate names exactly one characteristic, so the list is not empty
        // here. `writeTo_` stays unset, which makes `send` do nothing for a strap.
        listenTo = chosen_.notify.front();
    }
    const QLowEnergyCharacteristic notifier = service_->characteristic(toBluetoothUuid(listenTo));
    const QLowEnergyDescriptor config =
        notifier.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    // Without the configuration descriptor nothing can be switched on, and readiness, which waits
    // for its write, would never come.
    if (!notifier.isValid() || !config.isValid()) return fail("the characteristic cannot notify");
    const bool notifies = notifier.properties().testFlag(QLowEnergyCharacteristic::Notify);
    // Ready comes when the descriptor is written, not before: until then nothing arrives.
    service_->writeDescriptor(config, notifies ? kEnableNotifications : kEnableIndications);
}

// Long data goes out in order in pieces of at most 20 bytes: 45 bytes become writes of 20, 20 and
// 5. Before a target is known, the bytes are dropped, not queued.
void GattLink::send(const QByteArray& bytes) {
    if (!service_ || !writeTo_.isValid()) return;
    // With WriteWithoutResponse no confirmation ever comes, so nothing waits for one.
    for (qsizetype at = 0; at < bytes.size(); at += kWriteChunk) {
        service_->writeCharacteristic(writeTo_, bytes.mid(at, kWriteChunk), writeMode_);
    }
}

// No service discovery or set-up follows here: the link is ready as soon as the socket connects.
RfcommLink::RfcommLink(const QBluetoothDeviceInfo& device, LinkCallbacks callbacks)
    : Link(std::move(callbacks)) {
    socket_ = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this);
    connect(socket_, &QBluetoothSocket::connected, this, [this] { becomeReady(); });
    connect(socket_, &QBluetoothSocket::disconnected, this, [this] { becomeLost(); });
    // A read takes whatever has arrived, with no regard to frame borders; the receiver has to put
    // frames together.
    connect(socket_, &QBluetoothSocket::readyRead, this, [this] { deliver(socket_->readAll()); });
    connect(socket_, &QBluetoothSocket::errorOccurred, this,
            [this](QBluetoothSocket::SocketError) { fail(socket_->errorString().toStdString()); });
    // Only the Serial Port profile's UUID connects reliably here.
    socket_->connectToService(device.address(), QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
}

RfcommLink::~RfcommLink() {
    if (!socket_) return;
    // The handlers are detached first, so the abort does not report a loss from a link that is
    // being destroyed.
    socket_->disconnect(this);
    socket_->abort();
}

void RfcommLink::send(const QByteArray& bytes) {
    // Bytes sent before the socket is connected, or after it closed, are dropped. A stream has no
    // packet limit to respect, so nothing is split.
    if (socket_ && socket_->state() == QBluetoothSocket::SocketState::ConnectedState) socket_->write(bytes);
}

}  // namespace pacelink::desktop
