'''A fake BlueZ for the tests of the Bluetooth bridge, as a python-dbusmock template.

It builds on dbusmock's bluez5 template: one adapter, hci0, and two low-energy devices.

- A console, "Pacelink Console" at AA:BB:CC:DD:EE:01, with the serial-like service FFF0:
  FFF1 notifies the console's bytes and FFF2 takes the app's. The console answers a user
  frame (lead byte 40) with a status frame sent in two notifications, and a control frame
  (lead byte 20) with a data frame sent in three, the first of them led by a stray byte,
  as such modules cut their byte stream anywhere.
- A heart-rate strap, "Pacelink Strap" at AA:BB:CC:DD:EE:02, with the Heart Rate service
  180D whose measurement 2A37 notifies every 200 ms once enabled, alternating a one-byte
  rate (72) and a two-byte one (144).

Connecting a device resolves its services at once. Every call is in dbusmock's log.
'''

import dbus
from gi.repository import GLib

import dbusmock.templates.bluez5 as bluez5
from dbusmock import OBJECT_MANAGER_IFACE, mockobject

BUS_NAME = bluez5.BUS_NAME
MAIN_OBJ = bluez5.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

ADAPTER_IFACE = bluez5.ADAPTER_IFACE
DEVICE_IFACE = bluez5.DEVICE_IFACE
SERVICE_IFACE = 'org.bluez.GattService1'
CHARACTERISTIC_IFACE = 'org.bluez.GattCharacteristic1'
DESCRIPTOR_IFACE = 'org.bluez.GattDescriptor1'

CONSOLE = 'AA:BB:CC:DD:EE:01'
STRAP = 'AA:BB:CC:DD:EE:02'


def uuid16(short):
    return f'0000{short:04x}-0000-1000-8000-00805f9b34fb'


def with_checksum(body):
    return body + [sum(body) % 256]


STATUS_FRAME = with_checksum([0x40, 0x04, 0x64, 0xA0, 0x08, 0x0F, 0x00, 0x00])
DATA_FRAME = with_checksum([0x20, 0xC0, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x95, 0x01, 0x00])
HEART_RATES = [[0x00, 72], [0x01, 0x90, 0x00]]


def notify(path, pieces, delay_ms=30):
    '''Sends the pieces as notifications of a characteristic, one after another.'''
    remaining = list(pieces)

    def next_piece():
        characteristic = mockobject.objects.get(path)
        if characteristic is None or not remaining:
            return False
        if characteristic.props[CHARACTERISTIC_IFACE]['Notifying']:
            characteristic.UpdateProperties(CHARACTERISTIC_IFACE, {
                'Value': dbus.Array(remaining.pop(0), signature='y'),
            })
        return bool(remaining)

    GLib.timeout_add(delay_ms, next_piece)


def add_device(mock, address, name, service_uuid):
    path = bluez5.AddDevice(mock, 'hci0', address, name)
    device = mockobject.objects[path]
    device.props[DEVICE_IFACE]['UUIDs'] = dbus.Array([service_uuid], signature='s', variant_level=1)
    device.props[DEVICE_IFACE]['AddressType'] = dbus.String('random', variant_level=1)
    device.props[DEVICE_IFACE]['Class'] = dbus.UInt32(0, variant_level=1)

    def connect(device):
        device.connected = True
        device.UpdateProperties(DEVICE_IFACE, {
            'Connected': dbus.Boolean(True, variant_level=1),
            'ServicesResolved': dbus.Boolean(True, variant_level=1),
        })

    def disconnect(device):
        device.connected = False
        device.UpdateProperties(DEVICE_IFACE, {
            'Connected': dbus.Boolean(False, variant_level=1),
            'ServicesResolved': dbus.Boolean(False, variant_level=1),
        })

    device.AddMethods(DEVICE_IFACE, [('Connect', '', '', connect), ('Disconnect', '', '', disconnect)])
    return path


def add_object(mock, path, interface, properties, methods):
    mock.AddObject(path, interface, properties, methods)
    mockobject.objects['/'].EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [
        dbus.ObjectPath(path), {interface: properties}])


def add_service(mock, device, number, uuid):
    path = f'{device}/service{number:04x}'
    add_object(mock, path, SERVICE_IFACE, {
        'UUID': dbus.String(uuid, variant_level=1),
        'Primary': dbus.Boolean(True, variant_level=1),
        'Device': dbus.ObjectPath(device, variant_level=1),
        'Includes': dbus.Array([], signature='o', variant_level=1),
    }, [])
    return path


def add_characteristic(mock, service, number, uuid, flags, on_write=None):
    path = f'{service}/char{number:04x}'

    def start_notify(characteristic):
        characteristic.UpdateProperties(CHARACTERISTIC_IFACE, {'Notifying': dbus.Boolean(True, variant_level=1)})

    def stop_notify(characteristic):
        characteristic.UpdateProperties(CHARACTERISTIC_IFACE, {'Notifying': dbus.Boolean(False, variant_level=1)})

    def write_value(characteristic, value, options):
        if on_write:
            on_write(list(value))

    def read_value(characteristic, options):
        return characteristic.props[CHARACTERISTIC_IFACE]['Value']

    add_object(mock, path, CHARACTERISTIC_IFACE, {
        'UUID': dbus.String(uuid, variant_level=1),
        'Service': dbus.ObjectPath(service, variant_level=1),
        'Value': dbus.Array([], signature='y', variant_level=1),
        'Notifying': dbus.Boolean(False, variant_level=1),
        'Flags': dbus.Array(flags, signature='s', variant_level=1),
    }, [
        ('StartNotify', '', '', start_notify),
        ('StopNotify', '', '', stop_notify),
        ('WriteValue', 'aya{sv}', '', write_value),
        ('ReadValue', 'a{sv}', 'ay', read_value),
    ])
    if 'notify' in flags or 'indicate' in flags:
        descriptor = f'{path}/desc{number + 1:04x}'

        def read_descriptor(_descriptor, options):
            return dbus.Array([0, 0], signature='y')

        add_object(mock, descriptor, DESCRIPTOR_IFACE, {
            'UUID': dbus.String(uuid16(0x2902), variant_level=1),
            'Characteristic': dbus.ObjectPath(path, variant_level=1),
            'Value': dbus.Array([], signature='y', variant_level=1),
        }, [
            ('ReadValue', 'a{sv}', 'ay', read_descriptor),
            ('WriteValue', 'aya{sv}', '', ''),
        ])
    return path


def load(mock, parameters):
    bluez5.load(mock, parameters)

    # The devices are announced through the object manager at "/", which is registered
    # only once the template has loaded: they are added from the main loop.
    def set_up():
        add_devices(mock)
        return False

    GLib.idle_add(set_up)


def add_adapter(mock):
    '''The adapter hci0, which can be asked to look for devices.'''
    adapter = bluez5.AddAdapter(mock, 'hci0', 'pacelink-test')

    def start_discovery(adapter_object):
        adapter_object.UpdateProperties(ADAPTER_IFACE, {'Discovering': dbus.Boolean(True, variant_level=1)})

    def stop_discovery(adapter_object):
        adapter_object.UpdateProperties(ADAPTER_IFACE, {'Discovering': dbus.Boolean(False, variant_level=1)})

    mockobject.objects[adapter].AddMethods(ADAPTER_IFACE, [
        ('StartDiscovery', '', '', start_discovery),
        ('StopDiscovery', '', '', stop_discovery),
        ('SetDiscoveryFilter', 'a{sv}', '', ''),
    ])


def add_devices(mock):
    add_adapter(mock)
    console = add_device(mock, CONSOLE, 'Pacelink Console', uuid16(0xFFF0))
    service = add_service(mock, console, 0x10, uuid16(0xFFF0))
    notifier = add_characteristic(mock, service, 0x11, uuid16(0xFFF1), ['notify'])

    def console_heard(value):
        if value[:1] == [0x40]:
            notify(notifier, [STATUS_FRAME[:4], STATUS_FRAME[4:]])
        elif value[:1] == [0x20]:
            notify(notifier, [[0x07] + DATA_FRAME[:3], DATA_FRAME[3:9], DATA_FRAME[9:]])

    add_characteristic(mock, service, 0x13, uuid16(0xFFF2), ['write-without-response', 'write'], console_heard)

    strap = add_device(mock, STRAP, 'Pacelink Strap', uuid16(0x180D))
    heart = add_service(mock, strap, 0x20, uuid16(0x180D))
    measurement = add_characteristic(mock, heart, 0x21, uuid16(0x2A37), ['notify'])
    beats = {'count': 0}

    def beat():
        characteristic = mockobject.objects.get(measurement)
        if characteristic is None:
            return False
        if characteristic.props[CHARACTERISTIC_IFACE]['Notifying']:
            rate = HEART_RATES[beats['count'] % len(HEART_RATES)]
            beats['count'] += 1
            characteristic.UpdateProperties(CHARACTERISTIC_IFACE, {'Value': dbus.Array(rate, signature='y')})
        return True

    GLib.timeout_add(200, beat)
