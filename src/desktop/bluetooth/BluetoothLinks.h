#pragma once
// The radio connections behind the Bluetooth bridge, one object per connection: a GATT
// link to a console's serial-like service, a GATT link to a heart-rate strap, and an
// RFCOMM link to a console in the classic mode. A console's GATT link speaks either a
// serial-like service or the standard fitness machine service, which it prefers unless
// the settings name a service; the bridge hears which. Each reports through the callbacks it is
// given, on the event thread and from Qt's signals: `ready` once the link can carry data,
// `lost` once when a link that was ready goes down, `failed` once with a reason when it
// could not be set up (then neither `ready` nor `lost` comes). Destroying a link closes it
// without calling back. The bridge owns the links; the links know nothing of frames.

#include <QBluetoothDeviceInfo>
#include <QBluetoothSocket>
#include <QByteArray>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "desktop/frames/SerialProfile.h"
#include "engine/link/FitnessMachineData.h"

namespace pacelink::desktop {

struct LinkCallbacks {
    std::function<void()> ready;
    std::function<void()> lost;
    std::function<void(const std::string& reason)> failed;
    std::function<void(const QByteArray& bytes)> received;  // console bytes or a measurement
    // A console of the fitness machine service: its type once its characteristics are
    // known, then every value read, notified or indicated, by characteristic. Both come
    // before `ready` too, since the feature and ranges are read while the link is set up.
    std::function<void(link::MachineType type)> fitnessMachine;
    std::function<void(link::FitnessCharacteristic characteristic, const QByteArray& value)> fitnessValue;
};

// The console's service as the settings name it; empty fields mean "probe".
struct ConsoleUuids {
    std::string service;
    std::string notify;
    std::string write;
};

class Link : public QObject {
public:
    explicit Link(LinkCallbacks callbacks) : callbacks_(std::move(callbacks)) {}
    // Sends bytes to the console; a link that cannot send ignores them.
    virtual void send(const QByteArray& bytes) = 0;
    bool isReady() const { return state_ == State::Ready; }
    // Stops every callback at once, for a link that is about to be deleted.
    void silence() { state_ = State::Closed; }

protected:
    void becomeReady();
    void becomeLost();
    void fail(const std::string& reason);
    void deliver(const QByteArray& bytes);
    void deliverFitness(link::FitnessCharacteristic characteristic, const QByteArray& value);
    void foundFitnessMachine(link::MachineType type);

private:
    enum class State { Opening, Ready, Closed };
    LinkCallbacks callbacks_;
    State state_ = State::Opening;
};

enum class GattRole { Console, HeartRateStrap };

class GattLink : public Link {
public:
    GattLink(const QBluetoothDeviceInfo& device, GattRole role, ConsoleUuids uuids, LinkCallbacks callbacks);
    ~GattLink() override;
    void send(const QByteArray& bytes) override;

private:
    void chooseService();
    void setUpService();
    // The fitness machine service: reads the feature and the ranges, and enables the data,
    // status and Control Point values; ready once every read and enabling has come back.
    void setUpFitnessMachine();
    void setUpStepDone();
    void heard(const QLowEnergyCharacteristic& characteristic, const QByteArray& value);
    // The services to try, in order, each with its preferred characteristics.
    std::vector<SerialService> candidates() const;

    GattRole role_;
    ConsoleUuids uuids_;
    QPointer<QLowEnergyController> controller_;
    QPointer<QLowEnergyService> service_;
    SerialService chosen_;
    bool fitnessMachine_ = false;
    int setUpStepsLeft_ = 0;
    QLowEnergyCharacteristic writeTo_;
    QLowEnergyService::WriteMode writeMode_ = QLowEnergyService::WriteWithoutResponse;
};

class RfcommLink : public Link {
public:
    RfcommLink(const QBluetoothDeviceInfo& device, LinkCallbacks callbacks);
    ~RfcommLink() override;
    void send(const QByteArray& bytes) override;

private:
    QPointer<QBluetoothSocket> socket_;
};

QBluetoothUuid toBluetoothUuid(const std::string& canonical);
std::string canonicalText(const QBluetoothUuid& uuid);

}  // namespace pacelink::desktop
