"""Helpers of the htcli gif oracle scripts: checks counted and reported, htcli runs, RGBA bytes compared."""
import subprocess

failures = []
passed = [0]


def check(cond, what):
    if cond:
        passed[0] += 1
    else:
        failures.append(what)
        print("FAIL:", what)


def run(args):
    p = subprocess.run(args, capture_output=True, text=True)
    if p.returncode != 0:
        raise RuntimeError("%s exited %d: %s%s" % (args, p.returncode, p.stdout, p.stderr))
    return p.stdout


def normalise(rgba_bytes):
    """RGBA bytes with every see-through pixel made (0, 0, 0, 0)."""
    data = bytearray(rgba_bytes)
    for i in range(0, len(data), 4):
        if data[i + 3] == 0:
            data[i:i + 4] = b"\0\0\0\0"
    return bytes(data)


def summary():
    print("%d passed, %d failed" % (passed[0], len(failures)))
    return 1 if failures else 0
