#!/usr/bin/env python3
"""Builds configuration and values files from the file layout, independently of the C++
writer: python3 make_configs.py OUTDIR.

Files written (the tests repeat the values below):
  new.cfg          a new configuration: version 773, the 100 default port records, the six
                   fixed lists (serial numbers 0)
  v773.cfg         version 773 with custom ports and objects of every kind; v773.offsets
                   holds the offsets at which a cut leaves whole records (header ends, record
                   starts, the end of the file)
  v771_2400.cfg    version 771, n = 2400: 100 records of 24 bytes, then the six lists
  v771_240.cfg     version 771, n = 240: 10 records of 24 bytes, then the six lists
  v769.cfg         version 769: four counters, no ports, then the six lists
  values.dat       Exp.dat: tag 1025 and three records
"""
import os
import struct
import sys

NOVALUE = struct.unpack('<f', struct.pack('<f', 1e20))[0]
FIXED_FLAGS = 8 | 64          # polled, strict references: the fixed lists
DEFAULT_FLAGS = 2 | 8 | 64 | 128
DEFINITION_FLAGS = DEFAULT_FLAGS & ~2


def text_block(text, empty_as_zero):
    raw = text.encode('cp1250')
    if not raw and empty_as_zero:
        return struct.pack('<H', 0)
    return struct.pack('<H', len(raw) + 1) + raw + b'\0'


def head(kind, ident, flags, name, description, config='', serial=0):
    out = struct.pack('<I', kind)
    out += struct.pack('<H', 14) + struct.pack('<iIih', ident, flags, serial, 0)
    out += text_block(name + '\t' + description, False)
    out += text_block(config, True)
    return out


def dictionary(kind, ident, flags, name, description, address, period, child_kind, port,
               block_limit, children, config=''):
    out = head(kind, ident, flags, name, description, config)
    out += struct.pack('<H', 20) + struct.pack('<IiIii', address, period, child_kind, port,
                                               block_limit)
    for child in children:
        out += child
    return out + struct.pack('<I', 0)


def numeric(kind, ident, flags, name, description, unit='', fmt='###,##0.###', formula='',
            minimum=-NOVALUE, maximum=NOVALUE, count=NOVALUE, scale=1.0, offset=0.0):
    out = head(kind, ident, flags, name, description)
    out += struct.pack('<H', 30)
    out += struct.pack('<fffffhhhHH', minimum, maximum, count, scale, offset, 0, 0, 0, 0, 0)
    return out + text_block(unit + '\t' + fmt + '\t' + formula, False)


def alarm(ident, name, description, state, priority, condition, message):
    out = head(10, ident, DEFAULT_FLAGS, name, description)
    out += struct.pack('<H', 4) + struct.pack('<hh', state, priority)
    return out + text_block(condition + '\t' + message, False)


def trigger(ident, name, description, period_days, source, mode, unit, extreme=NOVALUE):
    out = head(11, ident, DEFAULT_FLAGS, name, description)
    out += struct.pack('<H', 16) + struct.pack('<fId', extreme, 0, period_days)
    return out + text_block(source + '\t' + mode + '\t' + unit, False)


def port58(number, baud, protocol, line, timeout, reserved, socket, host):
    raw = host.encode('cp1250')
    return struct.pack('<iiiiiii', number, baud, protocol, line, timeout, reserved, socket) + \
        raw + b'\0' * (30 - len(raw))


def port24(number, baud, protocol, line, timeout, reserved):
    return struct.pack('<iiiiii', number, baud, protocol, line, timeout, reserved)


def default_ports():
    return b''.join(port58(i, 5, 0, 0, -1, -1, 0, '') for i in range(100))


def fixed_lists(alarms=(), values=(), triggers=(), archive_period=0, table=None, trend=None,
                bars=None):
    """The six fixed lists; a view list without a definition given holds the default one."""
    table = table if table is not None else head(12, 0, DEFINITION_FLAGS, 'Tab', 'Tabela wartości')
    trend = trend if trend is not None else head(13, 0, DEFINITION_FLAGS, 'Trend', 'Przebiegi czasowe')
    bars = bars if bars is not None else head(14, 0, DEFINITION_FLAGS, 'Bars', 'Bargrafy')
    return [
        dictionary(202, 0, FIXED_FLAGS, 'Alarms', 'Lista alarmów', 0, 0, 10, 100, 1, alarms),
        dictionary(203, 1, FIXED_FLAGS, 'Exp', 'Lista wyrażeń', 0, 0, 9, 100, 1, values),
        dictionary(204, 2, FIXED_FLAGS, 'Archive', 'Lista zm. archiwalnych', 0, archive_period,
                   11, 100, 1, triggers),
        dictionary(206, 3, FIXED_FLAGS, 'Table', 'Lista tabel', 0, 0, 12, -1, 1, [table]),
        dictionary(207, 4, FIXED_FLAGS, 'Trends', 'Lista trendów', 0, 0, 13, -1, 1, [trend]),
        dictionary(208, 5, FIXED_FLAGS, 'Bars', 'Lista bargrafów', 0, 0, 14, -1, 1, [bars]),
    ]


def config(header, objects):
    return header + struct.pack('<I', len(objects)) + b''.join(objects)


def header773(ports):
    return struct.pack('<HI', 773, len(ports)) + ports


def custom_ports():
    out = b''
    for i in range(100):
        line = i % 3
        out += port58(i, i % 13, i % 10, line, 100 + i, -1, 4000 + i if line == 2 else 0,
                      'host%d' % i if line == 2 else '')
    return out


def rich_objects():
    alarms = [
        alarm(1, 'Over', 'Przekroczenie mocy', 1, 3, '$Dev.P>100', 'Moc za duża'),
        alarm(2, 'Low', '', 0, 0, '$Exp.v<0', ''),
    ]
    values = [
        numeric(9, 1, DEFAULT_FLAGS | 4, 'v', 'Nastawa', 'bar', '0.00', '', -10.0, 250.0),
        numeric(9, 2, DEFAULT_FLAGS, 'w', 'Podwojona', '', '0.0', '$X.v*2'),
    ]
    triggers = [
        trigger(1, 'Dev_P', 'Moc', 15.0 / 1440, '$Dev.P', 'MAXIMUM', 'kW'),
        trigger(2, 'Exp_v', '', 1.0 / 1440, '$Exp.v', '$Exp.v>5', 'bar', 42.5),
    ]
    table = head(12, 0, DEFINITION_FLAGS, 'Tab', 'Tabela wartości', 'Cols=2\r$Dev.P\r$Exp.v')
    objects = fixed_lists(alarms, values, triggers, 900, table=table)
    objects += [
        dictionary(80, 6, DEFAULT_FLAGS, 'Dev', 'Miernik parametrów sieci Abvo', 5, 2, 1, 3, 50, [
            numeric(1, 7000, DEFAULT_FLAGS, 'U1', 'Napięcie', 'V', '0.0', scale=0.1),
            numeric(4, 7002, DEFAULT_FLAGS, 'P', 'Moc', 'kW', '0.00'),
            numeric(9, 7004, DEFAULT_FLAGS, 'Run', 'Praca', '', '0', '$X.P>1'),
        ]),
        dictionary(300, 7, DEFAULT_FLAGS, 'Links', 'Połączenie', 0, 60, 15, 100, 1, [
            head(15, 1, DEFAULT_FLAGS, 'L1', '', '$Exp.v\r2*3'),
            head(15, 2, DEFAULT_FLAGS, 'L2', '', '$Exp.w'),
        ]),
        dictionary(211, 8, DEFAULT_FLAGS, 'Average', 'Wartości średnie', 0, 0, 1, 100, 10, [
            numeric(4, 1, DEFAULT_FLAGS, 'P15', '', 'kW', '0.0', '$Dev.P'),
            numeric(7, 2, DEFAULT_FLAGS, 'Starts', '', '', '0', '$Dev.Run'),
        ]),
        dictionary(210, 9, DEFAULT_FLAGS, 'Remote', 'Lista zmiennych TCP', 0, 1, 8, 0, 1, [
            numeric(8, 1, DEFAULT_FLAGS, 'T', '', '', '###,##0.###'),
        ], config='plc.local\r4002'),
    ]
    return objects


def write(outdir, name, data):
    with open(os.path.join(outdir, name), 'wb') as f:
        f.write(data)


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)

    write(outdir, 'new.cfg', config(header773(default_ports()), fixed_lists()))

    header = header773(custom_ports())
    objects = rich_objects()
    data = config(header, objects)
    write(outdir, 'v773.cfg', data)
    offsets = [len(header), len(header) + 4]
    pos = len(header) + 4
    for obj in objects:
        pos += len(obj)
        offsets.append(pos)
    assert pos == len(data)
    with open(os.path.join(outdir, 'v773.offsets'), 'w') as f:
        f.write(' '.join(str(o) for o in offsets) + '\n')

    legacy = [port24(50 + i, 3, 7, 1, 500 + i, 0) for i in range(100)]
    write(outdir, 'v771_2400.cfg',
          config(struct.pack('<HI', 771, 2400) + b''.join(legacy), fixed_lists()))
    write(outdir, 'v771_240.cfg',
          config(struct.pack('<HI', 771, 240) + b''.join(legacy[:10]), fixed_lists()))
    write(outdir, 'v769.cfg', config(struct.pack('<Hiiii', 769, 11, 12, 13, 14), fixed_lists()))

    write(outdir, 'values.dat', struct.pack('<H', 1025) +
          struct.pack('<iid', 1, 1, 12.5) + struct.pack('<iid', 99, 1, 3.0) +
          struct.pack('<iid', 3, 0, 7.25))


if __name__ == '__main__':
    main()
