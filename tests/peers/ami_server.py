#!/usr/bin/python3
"""An IP exchange's manager interface, simulated, on TCP (loopback only).

The wire format: lines "Key: Value" ending in CR LF; a message (an action
from the client, a response or an event from the exchange) ends with an empty
line. On every connection the exchange first sends its banner
"Asterisk Call Manager/1.1" + CR LF.

It listens on 127.0.0.1:--port (0: a free one) and prints "READY port=N".
Every connect and close is printed as "CONNECT" / "CLOSED"; every action a
client sends is printed, bytes exactly as received up to and including its
blank line, as
  ACTION <percent-encoded bytes>

Answers:
  Login        checked against --user / --secret: "Response: Success" +
               "Message: Authentication accepted", else "Response: Error" +
               "Message: Authentication failed"
  Originate    "Response: Success" + "Message: Originate successfully queued"
  Monitor      "Response: Success" + "Message: Started monitoring channel",
               then (automonitor on) the event MonitorStart of the channel
  StopMonitor  "Response: Success" + "Message: Stopped monitoring channel",
               then (automonitor on) the event MonitorStop of the channel
  other        "Response: Error" + "Message: Invalid/unknown command"
Actions other than Login before a successful login get
"Message: Permission denied". The unique id of a monitored channel is the one
the channel was last announced with by an event.

The test drives it through stdin, one command per line, each answered with
"OK <command>" once done ("ERR <command> <why>" on a bad one). Values are
percent-decoded, so they can hold CR LF.
  event NAME key=value ...   an event: "Event: NAME", then one header per
                             option in the order given. Short keys: chan
                             Channel, dest Destination, uid UniqueID, destuid
                             DestUniqueID, cid CallerIDNum, dialstring
                             Dialstring, status DialStatus, sub SubEvent, ch1
                             Channel1, ch2 Channel2, cid1 CallerID1, cid2
                             CallerID2, uid1 Uniqueid1, uid2 Uniqueid2, state
                             Bridgestate, exten Exten, context Context; other
                             keys are header names as they stand
  raw TEXT                   bytes as they stand (percent-decoded)
  Sending commands take split=N: the first N bytes, a pause, the rest.
  batch CMD | CMD | ...      several messages in one write
  banner split=N             the banner of later connections split after N
                             bytes (0: whole)
  automonitor 0|1            monitor events after Monitor / StopMonitor
  close                      close every client connection
  quit
"""
import argparse
import urllib.parse

from tcp_peer import TcpPeer

BANNER = b"Asterisk Call Manager/1.1\r\n"
SHORT = {
    "chan": "Channel", "dest": "Destination", "uid": "UniqueID", "destuid": "DestUniqueID",
    "cid": "CallerIDNum", "dialstring": "Dialstring", "status": "DialStatus", "sub": "SubEvent",
    "ch1": "Channel1", "ch2": "Channel2", "cid1": "CallerID1", "cid2": "CallerID2",
    "uid1": "Uniqueid1", "uid2": "Uniqueid2", "state": "Bridgestate", "exten": "Exten",
    "context": "Context",
}

uniqueids = {}        # channel (lower case) -> unique id last announced
settings = {"banner_split": 0, "automonitor": True, "user": "", "secret": ""}


def message(headers):
    return b"".join(k.encode() + b": " + v.encode() + b"\r\n" for k, v in headers) + b"\r\n"


def parse_action(block):
    """Headers of an action: keys lower case, values as sent."""
    fields = {}
    for line in block.split(b"\r\n"):
        if b":" in line:
            k, v = line.split(b":", 1)
            fields.setdefault(k.strip().lower().decode("utf-8", "replace"), v.strip().decode("utf-8", "replace"))
    return fields


def greet(c, state):
    state["logged"] = False
    write(c, BANNER, settings["banner_split"])


def answer(c, state, block):
    out("ACTION " + urllib.parse.quote(block, safe=""))
    f = parse_action(block)
    action = f.get("action", "").lower()
    if action == "login":
        ok = f.get("username") == settings["user"] and f.get("secret") == settings["secret"]
        state["logged"] = ok
        if ok:
            write(c, message([("Response", "Success"), ("Message", "Authentication accepted")]))
        else:
            write(c, message([("Response", "Error"), ("Message", "Authentication failed")]))
        return
    if not state["logged"]:
        write(c, message([("Response", "Error"), ("Message", "Permission denied")]))
        return
    if action == "originate":
        write(c, message([("Response", "Success"), ("Message", "Originate successfully queued")]))
    elif action in ("monitor", "stopmonitor"):
        chan = f.get("channel", "")
        started = action == "monitor"
        write(c, message([("Response", "Success"),
                          ("Message", "Started monitoring channel" if started else "Stopped monitoring channel")]))
        if settings["automonitor"]:
            with peer.lock:
                uid = uniqueids.get(chan.lower(), "")
            write(c, message([("Event", "MonitorStart" if started else "MonitorStop"), ("Privilege", "call,all"),
                              ("Channel", chan), ("Uniqueid", uid)]))
    else:
        write(c, message([("Response", "Error"), ("Message", "Invalid/unknown command")]))


def opts(words):
    o = []
    extra = {}
    for w in words:
        if "=" in w:
            k, v = w.split("=", 1)
            v = urllib.parse.unquote(v)
            if k == "split":
                extra["split"] = int(v)
            else:
                o.append((SHORT.get(k, k), v))
        else:
            o.append(("", urllib.parse.unquote(w)))
    return o, extra


def build(words):
    cmd = words[0]
    if cmd == "raw":
        _, extra = opts([w for w in words[2:] if w.startswith("split=")])
        return urllib.parse.unquote_to_bytes(words[1]), extra
    if cmd == "event":
        name = words[1]
        o, extra = opts(words[2:])
        headers = [("Event", name), ("Privilege", "call,all")] + [(k, v) for k, v in o if k]
        chan = dict((k.lower(), v) for k, v in headers)
        with peer.lock:
            for ck, uk in (("channel", "uniqueid"), ("destination", "destuniqueid"),
                           ("channel1", "uniqueid1"), ("channel2", "uniqueid2")):
                if chan.get(ck) and chan.get(uk):
                    uniqueids[chan[ck].lower()] = chan[uk]
        return message(headers), extra
    raise ValueError(cmd)


peer = TcpPeer(b"\r\n\r\n", answer, greet)
out = peer.out
write = peer.write


def handle(cmd, words):
    if cmd == "banner":
        _, extra = opts(words[1:])
        settings["banner_split"] = extra.get("split", 0)
    elif cmd == "automonitor":
        settings["automonitor"] = words[1] == "1"
    else:
        return False
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--user", default="admin")
    ap.add_argument("--secret", default="")
    a = ap.parse_args()
    settings["user"] = a.user
    settings["secret"] = a.secret
    out("READY port=%d" % peer.listen("127.0.0.1", a.port))
    peer.command_loop(handle, build)


if __name__ == "__main__":
    main()
