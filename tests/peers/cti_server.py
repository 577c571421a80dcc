#!/usr/bin/python3
"""The central telephony server, simulated, on TCP.

It listens on --bind:--port (port 0: a free one) and prints
"READY port=N" once listening. Every client is accepted; every line a
client sends is printed as
  RX <the line without its LF, percent-encoded as in URLs>
and every connect and close as "CONNECT" / "CLOSED".

Frames it sends (every frame STX ... ETX, fields padded with blanks):
  call event, 543 bytes: 1 line '1', 2 letter 'I', 3 time (8), 11 caller
      number (18), 29 marker ('E' when caller information follows, else
      blank), 92 called extension (20), 542 ETX
  caller information, 348 bytes: 1 number (18), 19 member key (22), 41 name
      (42), 83 office (54), 137 address (62), 199 age (12), 211 staff (42),
      253 team (42), 295 reserved (52), 347 ETX; texts in code page 949
  text message: STX + the text + ETX

The test drives it through stdin, one command per line, each answered with
"OK <command>" once done. Texts are percent-decoded; options key=value:
  event NUM [mark=E] [called=EXT]      a call event
  info NUM [oid=..] [name=..] [office=..] [addr=..] [age=..] [staff=..]
       [team=..]                       caller information
  text TEXT                            a text message
  junk TEXT                            raw bytes (percent-decoded)
  big N                                a frame of N bytes (STX, 'x' ..., ETX)
  Every sending command takes split=N (the first N bytes, a pause, the rest)
  and then=CMD... is not supported: send several commands instead;
  batch CMD1 | CMD2 | ...              the frames of several commands in one
                                       write
  close                                close every client connection
  restart                              close everything and listen again on
                                       the same port
  quit
"""
import argparse
import time
import urllib.parse

from tcp_peer import TcpPeer

STX = b"\x02"
ETX = b"\x03"


def received(c, state, line):
    out("RX " + urllib.parse.quote(line[:-1], safe=""))


peer = TcpPeer(b"\n", received)
out = peer.out


def field(frame, offset, width, value):
    data = value.encode("cp949")[:width]
    frame[offset:offset + len(data)] = data


def opts(words):
    o = {}
    rest = []
    for w in words:
        if "=" in w:
            k, v = w.split("=", 1)
            o[k] = urllib.parse.unquote(v)
        else:
            rest.append(urllib.parse.unquote(w))
    return rest, o


def event_frame(num, o):
    f = bytearray(b" " * 543)
    f[0:1] = STX
    f[542:543] = ETX
    f[1:2] = b"1"
    f[2:3] = b"I"
    field(f, 3, 8, time.strftime("%m%d%H%M"))
    field(f, 11, 18, num)
    if o.get("mark"):
        f[29:30] = o["mark"].encode()[:1]
    field(f, 92, 20, o.get("called", ""))
    return bytes(f)


def info_frame(num, o):
    f = bytearray(b" " * 348)
    f[0:1] = STX
    f[347:348] = ETX
    field(f, 1, 18, num)
    field(f, 19, 22, o.get("oid", ""))
    field(f, 41, 42, o.get("name", ""))
    field(f, 83, 54, o.get("office", ""))
    field(f, 137, 62, o.get("addr", ""))
    field(f, 199, 12, o.get("age", ""))
    field(f, 211, 42, o.get("staff", ""))
    field(f, 253, 42, o.get("team", ""))
    return bytes(f)


def build(words):
    """The bytes of one sending command and its options."""
    cmd = words[0]
    rest, o = opts(words[1:])
    if cmd == "event":
        return event_frame(rest[0] if rest else "", o), o
    if cmd == "info":
        return info_frame(rest[0] if rest else "", o), o
    if cmd == "text":
        return STX + " ".join(rest).encode("cp949") + ETX, o
    if cmd == "junk":
        return urllib.parse.unquote_to_bytes(words[1]) if len(words) > 1 else b"", o
    if cmd == "big":
        n = int(rest[0])
        return STX + b"x" * (n - 2) + ETX, o
    raise ValueError(cmd)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    a = ap.parse_args()
    port = peer.listen(a.bind, a.port)
    out("READY port=%d" % port)

    def handle(cmd, words):
        if cmd != "restart":
            return False
        peer.close_clients()
        peer.stop_listening()
        time.sleep(0.2)
        peer.listen(a.bind, port)
        return True

    peer.command_loop(handle, build)


if __name__ == "__main__":
    main()
