#!/usr/bin/python3
"""A network desk telephone driven over UDP, simulated.

Wire format (both directions): one datagram of 524 bytes, every field a text
padded with zero bytes (a field filled to its width has no terminator):

  offset width field
       0    32 protocol name   "Muc inter protocol"
      32     4 version         "001"
      36    20 command         REGISTER, INVITE, BYE, NOTIFY, GET_CFG, ...
      56    20 sub-command
      76    20 reply           "OK" / "ERROR" in an answer, empty in a request
      96    40 error           reason of an error answer
     136     8 sequence        decimal; an answer carries the request's
     144    60 dial
     204    60 display
     264   100 call id         call id; the nonce of a challenge; the 16 raw
                               bytes of MD5("address:password:nonce") in a
                               REGISTER that answers a challenge
     364   100 sms message
     464    60 sms sender number

The telephone listens on --bind:--port and sends to --peer:--peer-port. It
answers REGISTER without a digest with ERROR "Authentication Required" and a
fresh nonce in the call id; a REGISTER whose digest matches the last nonce is
answered OK with the own number in dial, a wrong one ERROR "Unauthorized"
with a fresh nonce. INVITE, BYE, RECORD, GET_CFG, SET_CFG, UNREGISTER and
QUERYALIVE are answered OK. Its own requests expect an answer "OK" carrying
their sequence number.

Every datagram in either direction is written to stdout and the log file as
one line with the time in seconds since start:
  RX t=1.234 from=127.0.0.1:5000 len=524 cmd=INVITE sub=SEND reply= err= seq=3
     dial=0101234 disp= sms=HANDSET callid=<hex of the call id field up to
     its last non-zero byte> digest=<hex of its first 16 bytes>
(texts percent-encoded as in URLs)
  TX t=... to=... (the same fields)
The test drives the telephone through stdin, one command per line, each
answered with "OK <command>" once done:

  drop CMD N            leave the next N requests of CMD unanswered (-1 all)
  fail CMD REASON       answer the next request of CMD with ERROR and the
                        reason ("_" in REASON stands for a blank)
  password PW           the password the digest is checked against
  number NUM            the own number of the OK answer to REGISTER
  request CMD SUB [dup] send a request of the telephone (sequence of its own
                        counter); dup sends the very same datagram twice
  seq N                 the telephone's next request carries sequence number
                        N (its counter goes on from there): a request can
                        carry the number of one of the program's requests
  bcnotify              a BC_NOTIFY request
  size N                a NOTIFY request padded (or cut) to N bytes
  proto NAME            a NOTIFY request headed by another protocol name
  foreign CMD SUB       a request sent from --foreign (another address)
  event CMD SUB [F=V ...]  a request of the telephone with further fields
                        (dial, disp, callid, reply, err, sms, smsnum), the
                        values percent-encoded ("%20" for a blank); the
                        telephone's calls: "event INVITE RECEIVE dial=...",
                        "event NOTIFY TALK dial=... callid=..."
  quit

Recording: RECORD with a port number as sub-command is answered OK with that
port and the codec text in dial (--codec, "G.711A"); the program's address
and that port become the voice target. RECORD "0" is answered OK "0".
  codec NAME            the codec text of the next RECORD answers
  voice SRC N SIZE      N voice datagrams to the voice target, each a 12-byte
                        header and SIZE bytes of the tone (--tone, an A-law
                        file; made with sox when not given), continuing
                        where that source stopped; SRC 1, 2 and 3 are three
                        source ports of the telephone's address, "foreign"
                        the other address. Logged as
  VOICE t=... src=SRC to=address:port len=... (one line per datagram)

With --broadcast ADDR the telephone also hears what is sent to ADDR (a
broadcast address such as 127.255.255.255) on its port, as a telephone on a
network hears a discovery broadcast, and answers from its own address.
Several telephones may listen on one broadcast address and port.
"""

import argparse
import hashlib
import os
import secrets
import select
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse

SIZE = 524
FIELDS = {
    "proto": (0, 32), "version": (32, 4), "cmd": (36, 20), "sub": (56, 20),
    "reply": (76, 20), "err": (96, 40), "seq": (136, 8), "dial": (144, 60),
    "disp": (204, 60), "callid": (264, 100), "sms": (364, 100),
    "smsnum": (464, 60),
}
PROTOCOL = b"Muc inter protocol"


def field(data, name):
    off, width = FIELDS[name]
    raw = data[off:off + width]
    cut = raw.find(b"\0")
    return raw if cut < 0 else raw[:cut]


def build(values, size=SIZE, protocol=PROTOCOL):
    buf = bytearray(max(size, SIZE))
    values = dict(values)
    values.setdefault("proto", protocol)
    values.setdefault("version", b"001")
    for name, value in values.items():
        off, width = FIELDS[name]
        if isinstance(value, str):
            value = value.encode("cp949")
        value = value[:width]
        buf[off:off + len(value)] = value
    return bytes(buf[:size])


class Phone:
    def __init__(self, args):
        self.args = args
        self.start = time.monotonic()
        self.log = open(args.log, "a", buffering=1) if args.log else None
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((args.bind, args.port))
        self.port = self.sock.getsockname()[1]
        self.foreign = None
        if args.foreign:
            self.foreign = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.foreign.bind((args.foreign, 0))
        self.peer = (args.peer, args.peer_port or self.port)
        self.broadcast = self.listen_broadcast(args.broadcast)
        self.password = args.password
        self.number = args.number
        self.nonce = None
        self.drops = {}
        self.failures = {}
        self.seq = 1000
        self.config = {}
        self.init_recording()

    def say(self, text):
        sys.stdout.write(text + "\n")
        sys.stdout.flush()
        if self.log:
            self.log.write(text + "\n")

    def describe(self, direction, where, data):
        t = time.monotonic() - self.start
        raw_callid = data[264:364] if len(data) >= SIZE else b""
        raw_callid = raw_callid.rstrip(b"\0")
        parts = [f"{direction} t={t:.3f}", f"{'from' if direction == 'RX' else 'to'}={where[0]}:{where[1]}",
                 f"len={len(data)}"]
        if len(data) >= SIZE:
            for name in ("cmd", "sub", "reply", "err", "seq", "dial", "disp", "sms"):
                value = field(data, name).decode("cp949", "replace")
                parts.append(f"{name}={urllib.parse.quote(value)}")
            parts.append(f"callid={raw_callid.hex()}")
            parts.append(f"digest={data[264:280].hex()}")
        self.say(" ".join(parts))

    def send(self, data, sock=None):
        sock = sock or self.sock
        sock.sendto(data, self.peer)
        self.describe("TX", self.peer, data)

    def answer(self, request, reply="OK", **values):
        values.setdefault("cmd", field(request, "cmd"))
        values.setdefault("sub", field(request, "sub"))
        values["seq"] = field(request, "seq")
        values["reply"] = reply
        self.send(build(values))

    def next_seq(self):
        self.seq += 1
        return str(self.seq)

    def on_datagram(self, data, sender):
        self.describe("RX", sender, data)
        if len(data) < SIZE or PROTOCOL not in field(data, "proto"):
            return
        cmd = field(data, "cmd").decode("latin-1")
        if field(data, "reply"):
            return  # an answer to one of our requests (logged above)
        left = self.drops.get(cmd, 0)
        if left != 0:
            self.drops[cmd] = left - 1 if left > 0 else left
            return
        if cmd in self.failures:
            self.answer(data, "ERROR", err=self.failures.pop(cmd))
        elif cmd == "REGISTER":
            self.on_register(data)
        elif cmd == "INVITE":
            self.answer(data, callid="call-" + self.next_seq())
        elif cmd == "GET_CFG":
            self.answer(data, dial=self.config.get(field(data, "sub"), b"8"))
        elif cmd == "SET_CFG":
            self.config[field(data, "sub")] = field(data, "dial")
            self.answer(data)
        elif cmd == "RECORD":
            self.on_record(data, sender)
        elif cmd == "QUERYALIVE":
            self.answer(data, dial=self.number, disp="SIMPHONE", smsnum="V1")
        else:
            self.answer(data)

    def on_register(self, data):
        digest = data[264:280]
        if self.nonce is not None and any(data[264:364]):
            text = f"{self.args.bind}:{self.password}:{self.nonce}".encode("cp949")
            if digest == hashlib.md5(text).digest():
                self.nonce = None
                self.answer(data, dial=self.number, disp="SIMPHONE", smsnum="V1")
                return
            self.nonce = secrets.token_hex(8)
            self.answer(data, "ERROR", err="Unauthorized", callid=self.nonce)
            return
        self.nonce = secrets.token_hex(8)
        self.answer(data, "ERROR", err="Authentication Required", callid=self.nonce)

    def request(self, cmd, sub, size=SIZE, protocol=PROTOCOL, sock=None, times=1):
        data = build({"cmd": cmd, "sub": sub, "seq": self.next_seq()}, size, protocol)
        for _ in range(times):
            self.send(data, sock)

    def command(self, line):
        words = line.split()
        if not words:
            return True
        op = words[0]
        if op == "quit":
            return False
        if op == "drop":
            self.drops[words[1]] = int(words[2])
        elif op == "fail":
            self.failures[words[1]] = words[2].replace("_", " ")
        elif op == "password":
            self.password = words[1] if len(words) > 1 else ""
        elif op == "number":
            self.number = words[1]
        elif op == "request":
            self.request(words[1], words[2] if len(words) > 2 and words[2] != "_" else "",
                         times=2 if "dup" in words[3:] else 1)
        elif op == "seq":
            self.seq = int(words[1]) - 1
        elif op == "bcnotify":
            self.request("BC_NOTIFY", "")
        elif op == "size":
            self.request("NOTIFY", "SIZE" + words[1], size=int(words[1]))
        elif op == "proto":
            self.request("NOTIFY", "PROTO", protocol=" ".join(words[1:]).encode())
        elif op == "event":
            self.event(words[1:])
        elif op == "foreign":
            self.request(words[1], words[2] if len(words) > 2 else "", sock=self.foreign)
        elif op in ("codec", "voice"):
            self.recording_command(op, words[1:])
        self.say("OK " + line.strip())
        return True

    # ------------------------------------------------------------ recording

    def init_recording(self):
        self.codec = self.args.codec
        self.voice_target = None
        self.voice_socks = {}
        self.voice_offsets = {}
        self.voice_seq = 0
        self.tone = None

    def on_record(self, data, sender):
        sub = field(data, "sub").decode("latin-1")
        if sub.isdigit() and int(sub) > 0:
            self.voice_target = (sender[0], int(sub))
            self.answer(data, dial=self.codec)
        else:
            self.answer(data)

    def tone_bytes(self):
        if self.tone is None:
            path = self.args.tone
            if not path:
                path = os.path.join(tempfile.mkdtemp(), "tone.al")
                subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-e", "a-law", "-t", "raw", path,
                                "synth", "1", "sine", "1000"], check=True)
            with open(path, "rb") as f:
                self.tone = f.read()
        return self.tone

    def voice_sock(self, src):
        if src not in self.voice_socks:
            sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            sock.bind((self.args.foreign if src == "foreign" else self.args.bind, 0))
            self.voice_socks[src] = sock
        return self.voice_socks[src]

    def recording_command(self, op, words):
        if op == "codec":
            self.codec = words[0] if words else ""
            return
        src, count, size = words[0], int(words[1]), int(words[2])
        tone = self.tone_bytes()
        sock = self.voice_sock(src)
        offset = self.voice_offsets.get(src, 0)
        for _ in range(count):
            payload = bytes(tone[(offset + i) % len(tone)] for i in range(size))
            offset = (offset + size) % len(tone)
            self.voice_seq += 1
            header = struct.pack("!BBHII", 0x80, 8, self.voice_seq & 0xFFFF, self.voice_seq * 160, 0x51A7E)
            target = self.voice_target or (self.args.peer, self.port + 5)
            sock.sendto(header + payload, target)
            t = time.monotonic() - self.start
            self.say(f"VOICE t={t:.3f} src={src} to={target[0]}:{target[1]} len={12 + size}")
        self.voice_offsets[src] = offset

    # ---- call events and discovery ----------------------------------------

    def listen_broadcast(self, address):
        if not address:
            return None
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind((address, self.port))
        return sock

    def event(self, words):
        values = {"cmd": words[0], "sub": words[1] if len(words) > 1 and words[1] != "_" else "",
                  "seq": self.next_seq()}
        for word in words[2:]:
            name, _, value = word.partition("=")
            if name in FIELDS and name not in ("proto", "version", "seq"):
                values[name] = urllib.parse.unquote(value)
        self.send(build(values))

    def sockets(self):
        return [s for s in (self.sock, self.broadcast) if s is not None]

    # ------------------------------------------------------------------------

    def run(self):
        self.say(f"READY port={self.port}")
        buffer = b""
        stdin = sys.stdin.fileno()
        deadline = time.monotonic() + self.args.lifetime
        while time.monotonic() < deadline:
            ready, _, _ = select.select(self.sockets() + [stdin], [], [], 0.5)
            for sock in self.sockets():
                if sock in ready:
                    data, sender = sock.recvfrom(65536)
                    self.on_datagram(data, sender)
            if stdin in ready:
                chunk = os.read(stdin, 4096)
                if not chunk:
                    return
                buffer += chunk
                while b"\n" in buffer:
                    line, buffer = buffer.split(b"\n", 1)
                    if not self.command(line.decode()):
                        return


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bind", default="127.0.0.10")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--peer", default="127.0.0.1")
    p.add_argument("--peer-port", type=int, default=0, help="default: the own port")
    p.add_argument("--foreign", default="127.0.0.11")
    p.add_argument("--password", default="")
    p.add_argument("--number", default="2001")
    p.add_argument("--broadcast", help="also hear this (broadcast) address on the port")
    p.add_argument("--log")
    p.add_argument("--lifetime", type=float, default=240.0)
    p.add_argument("--codec", default="G.711A")
    p.add_argument("--tone", default="")
    Phone(p.parse_args()).run()


if __name__ == "__main__":
    main()
