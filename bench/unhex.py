"""Hex text on standard input to bytes on standard output with binascii, in flat memory."""
import binascii
import sys

SPACE = b" \t\n\r\v\f"


def main():
    read = sys.stdin.buffer.read
    write = sys.stdout.buffer.write
    carry = b""
    while True:
        chunk = read(3 << 20)
        if not chunk:
            break
        digits = carry + chunk.translate(None, SPACE)
        even = len(digits) & ~1
        write(binascii.unhexlify(digits[:even]))
        carry = digits[even:]
    sys.stdout.buffer.flush()


main()
