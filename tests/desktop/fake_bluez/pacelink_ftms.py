'''A fake BlueZ with two machines of the standard fitness machine service (1826), as a
python-dbusmock template built on the helpers of pacelink_bluez.py.

- A treadmill, "Pacelink FTMS Treadmill" at AA:BB:CC:DD:EE:11: its feature (2ACC) says it
  takes speed and incline targets, its speed range (2AD4) is 0.8 to 16.0 km/h and its
  incline range (2AD5) -3.0 to 15.0 %. Once enabled, Treadmill Data (2ACD) notifies every
  200 ms a record spread over two notifications: the heart rate with "more data" set, then
  the speed, distance, incline and energy.
- An indoor bike, "Pacelink FTMS Bike" at AA:BB:CC:DD:EE:12: it takes resistance targets
  from 1.0 to 24.0 (2AD6) but refuses any above 20.0 with "invalid parameter". Indoor Bike
  Data (2AD2) notifies speed, cadence, distance, resistance, power and heart rate.

Both have a Control Point (2AD9) that answers every request by indication, and a Fitness
Machine Status (2ADA) that tells a start as "started by the user". Every call is in
dbusmock's log.
'''

import os
import sys

import dbus
from gi.repository import GLib
from dbusmock import mockobject

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pacelink_bluez as base  # noqa: E402

BUS_NAME = base.BUS_NAME
MAIN_OBJ = base.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

CHARACTERISTIC_IFACE = base.CHARACTERISTIC_IFACE
TREADMILL = 'AA:BB:CC:DD:EE:11'
BIKE = 'AA:BB:CC:DD:EE:12'

SUCCESS = 0x01
INVALID_PARAMETER = 0x03
SET_TARGET_RESISTANCE = 0x04
START = 0x07


def le16(value):
    value &= 0xFFFF
    return [value & 0xFF, value >> 8]


def le24(value):
    return [value & 0xFF, (value >> 8) & 0xFF, value >> 16]


def set_value(path, value):
    mockobject.objects[path].props[CHARACTERISTIC_IFACE]['Value'] = dbus.Array(
        value, signature='y', variant_level=1)


def notify_now(path, value):
    characteristic = mockobject.objects.get(path)
    if characteristic is not None and characteristic.props[CHARACTERISTIC_IFACE]['Notifying']:
        characteristic.UpdateProperties(CHARACTERISTIC_IFACE, {'Value': dbus.Array(value, signature='y')})


def repeat_while_alive(path, records, every_ms=200):
    '''Notifies the records one after another, over and over, while the value is enabled.'''
    count = {'n': 0}

    def tick():
        if mockobject.objects.get(path) is None:
            return False
        notify_now(path, records[count['n'] % len(records)])
        count['n'] += 1
        return True

    GLib.timeout_add(every_ms, tick)


def add_machine(mock, address, name, number, features, ranges, data_uuid, records, refuse=None):
    device = base.add_device(mock, address, name, base.uuid16(0x1826))
    service = base.add_service(mock, device, number, base.uuid16(0x1826))
    feature = base.add_characteristic(mock, service, number + 1, base.uuid16(0x2ACC), ['read'])
    set_value(feature, features)
    for offset, (uuid, value) in enumerate(ranges):
        path = base.add_characteristic(mock, service, number + 3 + 2 * offset, base.uuid16(uuid), ['read'])
        set_value(path, value)
    data = base.add_characteristic(mock, service, number + 0x10, base.uuid16(data_uuid), ['notify'])
    status = base.add_characteristic(mock, service, number + 0x20, base.uuid16(0x2ADA), ['notify'])
    control_point = None

    def heard(request):
        result = SUCCESS
        if refuse and refuse(request):
            result = INVALID_PARAMETER
        notify_now(control_point, [0x80, request[0], result])
        if request[0] == START and result == SUCCESS:
            notify_now(status, [0x04])

    control_point = base.add_characteristic(
        mock, service, number + 0x30, base.uuid16(0x2AD9), ['write', 'indicate'], heard)
    repeat_while_alive(data, records)


def load(mock, parameters):
    base.bluez5.load(mock, parameters)

    def set_up():
        add_machines(mock)
        return False

    GLib.idle_add(set_up)


def add_machines(mock):
    base.add_adapter(mock)

    # Heart rate 120 with "more data", then 8.5 km/h, 1230 m, incline 3.0 %, 45 kcal.
    treadmill_records = [
        [0x01, 0x01, 120],
        [0x8C, 0x00] + le16(850) + le24(1230) + le16(30) + le16(0) + le16(45) + le16(0) + [0],
    ]
    add_machine(mock, TREADMILL, 'Pacelink FTMS Treadmill', 0x10,
                le16(0x440C) + [0, 0] + [0x03, 0, 0, 0],
                [(0x2AD4, le16(80) + le16(1600) + le16(10)), (0x2AD5, le16(-30) + le16(150) + le16(5))],
                0x2ACD, treadmill_records)

    # 25 km/h, cadence 90, 5000 m, resistance 8, 150 W, heart rate 130.
    bike_records = [[0x74, 0x02] + le16(2500) + le16(180) + le24(5000) + le16(8) + le16(150) + [130]]
    add_machine(mock, BIKE, 'Pacelink FTMS Bike', 0x60,
                le16(0x4086) + [0, 0] + [0x04, 0, 0, 0],
                [(0x2AD6, le16(10) + le16(240) + le16(10))],
                0x2AD2, bike_records,
                refuse=lambda request: request[0] == SET_TARGET_RESISTANCE and request[1] > 200)
