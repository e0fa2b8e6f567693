#!/usr/bin/python3
"""A NetworkManager stand-in on a private D-Bus, for tests of what Qt's network information reads.

Starts a bus of its own and python3-dbusmock's NetworkManager template on it, with one wired
device behind the primary connection, as NetworkManager shows a connected machine. Its "Metered"
(NMMetered: 0 unknown, 1 yes, 2 no, 3 guessed yes, 4 guessed no; on the device and, mirrored, on
the manager) is the first argument. Prints "address <bus address>" once NetworkManager answers on
the bus; then each line "metered <n>" on standard input changes it with the PropertiesChanged
signals NetworkManager sends, answered "metered <n>". Ends, taking the bus and the stand-in
along, when standard input closes.
"""
import os
import subprocess
import sys
import time

import dbus
import dbusmock

MANAGER = 'org.freedesktop.NetworkManager'
MANAGER_PATH = '/org/freedesktop/NetworkManager'
DEVICE = MANAGER + '.Device'
ACTIVE_CONNECTION = MANAGER + '.Connection.Active'
ACTIVE_CONNECTION_PATH = MANAGER_PATH + '/ActiveConnection/wired'
DEVICE_ACTIVATED = 100


def start_bus():
    bus = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--print-address=1'],
                           stdout=subprocess.PIPE, universal_newlines=True)
    return bus, bus.stdout.readline().strip()


def start_manager(address):
    env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=address)
    manager = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--system', '--template',
                                'networkmanager'], env=env, stdout=subprocess.DEVNULL)
    connection = dbus.bus.BusConnection(address)
    deadline = time.monotonic() + 60
    while not connection.name_has_owner(MANAGER):
        if manager.poll() is not None or time.monotonic() > deadline:
            raise SystemExit('nmstandin: the NetworkManager stand-in did not start')
        time.sleep(0.05)
    return manager, connection


def add_wired_connection(connection, metered):
    """The primary connection and its device, which is where Qt reads "Metered" at its start."""
    mock = dbus.Interface(connection.get_object(MANAGER, MANAGER_PATH), dbusmock.MOCK_IFACE)
    device_path = mock.AddEthernetDevice('wired', 'eth0', DEVICE_ACTIVATED)
    device = dbus.Interface(connection.get_object(MANAGER, device_path), dbusmock.MOCK_IFACE)
    device.AddProperty(DEVICE, 'Metered', dbus.UInt32(metered))
    mock.AddObject(ACTIVE_CONNECTION_PATH, ACTIVE_CONNECTION,
                   {'Devices': dbus.Array([dbus.ObjectPath(device_path)], signature='o'),
                    'Default': True, 'State': dbus.UInt32(2), 'Type': '802-3-ethernet'},
                   dbus.Array([], signature='(ssss)'))
    mock.AddProperty(MANAGER, 'PrimaryConnection', dbus.ObjectPath(ACTIVE_CONNECTION_PATH))
    mock.AddProperty(MANAGER, 'Metered', dbus.UInt32(metered))
    return mock, device


def set_metered(mock, device, metered):
    device.UpdateProperties(DEVICE, {'Metered': dbus.UInt32(metered)})
    mock.UpdateProperties(MANAGER, {'Metered': dbus.UInt32(metered)})


def main():
    bus, address = start_bus()
    manager = None
    try:
        manager, connection = start_manager(address)
        mock, device = add_wired_connection(connection,
                                            int(sys.argv[1]) if len(sys.argv) > 1 else 0)
        print('address', address, flush=True)
        for line in sys.stdin:
            words = line.split()
            if len(words) == 2 and words[0] == 'metered':
                set_metered(mock, device, int(words[1]))
                print('metered', words[1], flush=True)
    finally:
        for process in (manager, bus):
            if process:
                process.terminate()
                process.wait()


if __name__ == '__main__':
    main()
