#!/usr/bin/python3
"""A serial caller-ID box, simulated on one end of a pty pair.

Wire format (both directions, 19200 8N1, no length prefix):
  box -> host  STX line letter [time "mmddhhnn" on boxes with memory] data(18) ETX
  host -> box  STX line letter [8 blanks when the host talks to a memory box] data(18) ETX
STX is 0x02, ETX 0x03; data is left-aligned and padded with blanks.

The box answers the identify command 'P' with a 'P' event carrying its model
name (--reply-split K writes that answer in two parts, the first K bytes, a
pause of 100 ms, then the rest). Every command frame it receives is logged (stdout "RX ..." and the log
file). The test drives the box through stdin, one command per line; each
command is answered with "OK <command>" once its bytes are written:

  event L DATA [opts]   send an event frame with letter L and data DATA
                        ("_" as DATA sends empty data)
  cid NUMBER [opts]     caller ID: event I NUMBER
  missed [opts]         missed call: event A
  hook off|on [LINE] [opts]
                        line status event Z; LINE 1..4 (default 1)
  pair L1 D1 L2 D2      two complete frames in one write
  overlong N            STX followed by N bytes without ETX
  raw HEX               these bytes as they are
  memory on|off         send 30-byte frames with a time field (or 22-byte)
  sleep MS              pause
  quit

opts: split=K    write the first K bytes, pause 100 ms, write the rest
      junk=TEXT  bytes ahead of the frame in the same write
      zero       a zero byte ahead of the frame in the same write
"""

import argparse
import os
import select
import sys
import termios
import time
import tty

STX = b"\x02"
ETX = b"\x03"


class Box:
    def __init__(self, port, log_path, model, line, memory, reply_split=None):
        self.fd = os.open(port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            tty.setraw(self.fd)
            attrs = termios.tcgetattr(self.fd)
            attrs[4] = attrs[5] = termios.B19200
            termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        except termios.error:
            pass
        self.log = open(log_path, "a", buffering=1) if log_path else None
        self.model = model
        self.line = line.encode("latin-1")[:1] or b" "
        self.memory = memory
        self.rx = b""
        self.reply_split = reply_split

    def say(self, text):
        sys.stdout.write(text + "\n")
        sys.stdout.flush()

    def frame(self, letter, data):
        if data == "_":
            data = ""
        # Texts go out in the Korean code page, as the boxes send them.
        body = data.encode("cp949")[:18].ljust(18, b" ")
        out = STX + self.line + letter.encode("latin-1")[:1]
        if self.memory:
            out += time.strftime("%m%d%H%M").encode("ascii")
        return out + body + ETX

    def write(self, data, split=None):
        if split is not None and 0 < split < len(data):
            self._write_all(data[:split])
            time.sleep(0.1)
            self._write_all(data[split:])
        else:
            self._write_all(data)

    def _write_all(self, data):
        deadline = time.time() + 5
        while data and time.time() < deadline:
            try:
                n = os.write(self.fd, data)
                data = data[n:]
            except BlockingIOError:
                time.sleep(0.01)

    def send_event(self, letter, data, opts):
        out = self.frame(letter, data)
        prefix = b""
        if "zero" in opts:
            prefix += b"\x00"
        if "junk" in opts:
            prefix += opts["junk"].encode("latin-1")
        split = int(opts["split"]) + len(prefix) if "split" in opts else None
        self.write(prefix + out, split)

    def on_bytes(self, data):
        self.rx += data
        while True:
            s = self.rx.find(STX)
            if s < 0:
                self.rx = b""
                return
            e = self.rx.find(ETX, s)
            if e < 0:
                self.rx = self.rx[s:]
                return
            frame = self.rx[s:e + 1]
            self.rx = self.rx[e + 1:]
            self.on_command(frame)

    def on_command(self, frame):
        line = frame[1:2].decode("latin-1")
        letter = frame[2:3].decode("latin-1")
        if len(frame) == 30:
            form, data = "30", frame[11:29]
        else:
            form, data = str(len(frame)), frame[3:-1]
        text = "RX %s len=%s line=%r data=%r" % (letter, form, line, data.decode("latin-1"))
        self.say(text)
        if self.log:
            self.log.write(text + "\n")
        if letter == "P":
            self.write(self.frame("P", self.model), self.reply_split)


def parse_opts(words):
    opts, rest = {}, []
    for w in words:
        if w == "zero":
            opts["zero"] = True
        elif w.startswith("split=") or w.startswith("junk="):
            k, v = w.split("=", 1)
            opts[k] = v
        else:
            rest.append(w)
    return rest, opts


def run_command(box, line):
    words = line.split()
    if not words:
        return True
    cmd, args = words[0], words[1:]
    args, opts = parse_opts(args)
    if cmd == "quit":
        return False
    if cmd == "event":
        data = args[1] if len(args) > 1 else ""
        box.send_event(args[0], data, opts)
    elif cmd == "cid":
        box.send_event("I", args[0] if args else "", opts)
    elif cmd == "missed":
        box.send_event("A", "", opts)
    elif cmd == "hook":
        which = int(args[1]) if len(args) > 1 else 1
        lines = ["0", "0", "0", "0"]
        if args[0] == "off":
            lines[which - 1] = "1"
        box.send_event("Z", "A000000000" + "".join(lines), opts)
    elif cmd == "pair":
        box.write(box.frame(args[0], args[1]) + box.frame(args[2], args[3]))
    elif cmd == "overlong":
        box.write(STX + b"x" * int(args[0]))
    elif cmd == "raw":
        box.write(bytes.fromhex("".join(args)))
    elif cmd == "memory":
        box.memory = args[0] == "on"
    elif cmd == "sleep":
        time.sleep(int(args[0]) / 1000.0)
    else:
        box.say("ERR unknown command " + cmd)
        return True
    box.say("OK " + line.strip())
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", required=True)
    ap.add_argument("--log")
    ap.add_argument("--model", default="QB-124 CID")
    ap.add_argument("--line", default="1")
    ap.add_argument("--memory", action="store_true")
    ap.add_argument("--reply-split", type=int, default=None)
    ap.add_argument("--timeout", type=float, default=120.0)
    a = ap.parse_args()
    box = Box(a.port, a.log, a.model, a.line, a.memory, a.reply_split)
    box.say("READY")
    stdin = sys.stdin.fileno()
    pending = b""
    end = time.time() + a.timeout
    running = True
    while running and time.time() < end:
        r, _, _ = select.select([stdin, box.fd], [], [], 0.2)
        if box.fd in r:
            try:
                data = os.read(box.fd, 4096)
            except (BlockingIOError, OSError):
                data = b""
            if data:
                box.on_bytes(data)
        if stdin in r:
            chunk = os.read(stdin, 4096)
            if not chunk:
                break
            pending += chunk
            while b"\n" in pending and running:
                raw, pending = pending.split(b"\n", 1)
                running = run_command(box, raw.decode("utf-8", "replace"))


if __name__ == "__main__":
    main()
