#!/usr/bin/env python3
"""Prints cases for the decoder's tests, read by Python's codecs: one JSON list a line,
[encoding name, input bytes, expected UTF-8 bytes]. Invalid input is replaced as
.decode(errors='replace') does (which is what the Encoding Standard's UTF-8 and UTF-16
decoders do), a leading byte order mark of UTF-8 or UTF-16 dropped; windows-1252's five
bytes without a character are the C1 controls of the same number. For the legacy
multi-byte encodings, text is made of random characters of each and encoded by Python,
so only valid input is checked there. Fixed seed: the same cases every run."""
import json
import random

rng = random.Random(17)


def case(name, data, text):
    if name.startswith('UTF-') and text.startswith('\ufeff'):
        text = text[1:]
    print(json.dumps([name, list(data), list(text.encode('utf-8', 'surrogatepass'))]))


def utf8_pieces():
    return [b'a', b'<', b'\x00', b'\xc3\xa9', b'\xe2\x82\xac', b'\xf0\x9f\x98\x80', b'\xf4\x8f\xbf\xbf',
            b'\xc2', b'\xe2\x82', b'\xf0\x9f', b'\xf0\x9f\x98', b'\x80', b'\xbf', b'\xc0\xaf', b'\xc1\xbf',
            b'\xe0\x80\x80', b'\xe0\x9f\xbf', b'\xed\xa0\x80', b'\xed\x9f\xbf', b'\xf4\x90\x80\x80',
            b'\xf5\x80', b'\xff', b'\xfe', b'\xef\xbb\xbf', b'\xee\x80\x80']


def utf16_units():
    return [0x41, 0x3C, 0x00, 0xE9, 0x20AC, 0xFEFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83D, 0xDE00, 0xFFFD, 0xFFFF]


def main():
    pieces = utf8_pieces()
    for _ in range(400):
        data = b''.join(rng.choice(pieces) for _ in range(rng.randint(0, 10)))
        case('UTF-8', data, data.decode('utf-8', 'replace'))
    # Well-formed sequences at the edges of the lead ranges, where the length or the second
    # byte's range changes: each must come out whole at every cut.
    edges = [b'\xe0\xa0\x80', b'\xe0\xbf\xbf', b'\xed\x80\x80', b'\xf0\x90\x80\x80', b'\xf0\xbf\xbf\xbf',
             b'\xf4\x80\x80\x80', b'\xc2\x80', b'\xdf\xbf', b'\xef\xbf\xbf']
    for p in pieces + edges:
        case('UTF-8', p, p.decode('utf-8', 'replace'))
    for order, codec in (('UTF-16LE', 'utf-16-le'), ('UTF-16BE', 'utf-16-be')):
        units = utf16_units()
        endian = 'little' if order == 'UTF-16LE' else 'big'
        for _ in range(300):
            data = b''.join(rng.choice(units).to_bytes(2, endian) for _ in range(rng.randint(0, 8)))
            if rng.random() < 0.3:
                data += bytes([rng.randrange(256)])
            case(order, data, data.decode(codec, 'replace'))
    def windows1252(data):
        return ''.join(chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([b]).decode('cp1252') for b in data)
    case('windows-1252', bytes(range(256)), windows1252(bytes(range(256))))
    for _ in range(100):
        data = bytes(rng.choice([rng.randrange(0x80), rng.randrange(0x80, 0x100)]) for _ in range(rng.randint(0, 12)))
        case('windows-1252', data, windows1252(data))
    for name, codec in (('ISO-8859-2', 'iso8859_2'), ('KOI8-R', 'koi8_r'), ('windows-1251', 'cp1251')):
        data = bytes(b for b in range(256) if _decodes(bytes([b]), codec))
        case(name, data, data.decode(codec))
    for name, codec, low, high in (('Shift_JIS', 'cp932', 0x3000, 0x9FA0), ('EUC-JP', 'euc_jp', 0x3000, 0x9FA0),
                                   ('gb18030', 'gb18030', 0x80, 0xFFFF), ('GBK', 'gb18030', 0x4E00, 0x9FA0),
                                   ('Big5', 'big5', 0x4E00, 0x9FA0), ('EUC-KR', 'cp949', 0xAC00, 0xD7A3),
                                   ('ISO-2022-JP', 'iso2022_jp', 0x3041, 0x3096)):
        for _ in range(40):
            text = ''
            while len(text) < rng.randint(0, 8):
                c = rng.choice(['a', '<', ' ', chr(rng.randint(low, high))])
                if 0xD800 <= ord(c) <= 0xDFFF or not _encodes(c, codec):
                    continue
                text += c
            case(name, text.encode(codec), text)


def _decodes(data, codec):
    try:
        data.decode(codec)
        return True
    except UnicodeDecodeError:
        return False


def _encodes(text, codec):
    try:
        text.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


if __name__ == '__main__':
    main()
