"""What the simulated TCP servers of the tests share: the listening socket,
the clients, each client's bytes cut into blocks, writes to every client
(optionally in two parts with a pause between), the lines printed for the
test and the command loop on stdin.

Every line printed goes out whole under one lock, so the test reads lines
as they were meant even while clients talk at the same time.
"""
import socket
import sys
import threading
import time


class TcpPeer:
    def __init__(self, separator, on_block, on_connect=None):
        """separator: the bytes that end a block (kept on the block);
        on_block(client, state, block) for every block;
        on_connect(client, state) when a client comes, before its bytes."""
        self.separator = separator
        self.on_block = on_block
        self.on_connect = on_connect
        self.lock = threading.Lock()
        self.clients = {}  # socket -> the client's state (a dict)
        self.server = None

    def out(self, line):
        with self.lock:
            sys.stdout.write(line + "\n")
            sys.stdout.flush()

    def write(self, c, data, split=0):
        try:
            if split and 0 < split < len(data):
                c.sendall(data[:split])
                time.sleep(0.3)
                c.sendall(data[split:])
            else:
                c.sendall(data)
        except OSError:
            pass

    def targets(self):
        with self.lock:
            return list(self.clients)

    def send(self, data, split=0):
        """The bytes to every client."""
        for c in self.targets():
            self.write(c, data, split)

    def listen(self, bind, port):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((bind, port))
        s.listen(8)
        self.server = s
        threading.Thread(target=self._accept_loop, args=(s,), daemon=True).start()
        return s.getsockname()[1]

    def stop_listening(self):
        if self.server is None:
            return
        try:
            self.server.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.server.close()
        self.server = None

    def close_clients(self):
        with self.lock:
            targets = list(self.clients)
            self.clients.clear()
        for c in targets:
            try:
                c.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            try:
                c.close()
            except OSError:
                pass

    def _accept_loop(self, s):
        while True:
            try:
                c, _ = s.accept()
            except OSError:
                return
            state = {}
            with self.lock:
                self.clients[c] = state
            threading.Thread(target=self._serve, args=(c, state), daemon=True).start()

    def _serve(self, c, state):
        self.out("CONNECT")
        if self.on_connect:
            self.on_connect(c, state)
        buf = b""
        while True:
            try:
                chunk = c.recv(4096)
            except OSError:
                break
            if not chunk:
                break
            buf += chunk
            while self.separator in buf:
                block, buf = buf.split(self.separator, 1)
                self.on_block(c, state, block + self.separator)
        with self.lock:
            self.clients.pop(c, None)
        try:
            c.close()
        except OSError:
            pass
        self.out("CLOSED")

    def command_loop(self, handle, build):
        """The test's commands from stdin, one a line: "quit" ends, "close"
        closes every client, "batch CMD | CMD ..." sends what the commands
        build in one write; anything else goes to handle(cmd, words), and
        when that returns False it is sent as build(words) makes it: the bytes
        and options, "split" among them. Each command is answered
        "OK <cmd>" once done, or "ERR <cmd> <why>"."""
        for raw in sys.stdin:
            line = raw.strip()
            if not line:
                continue
            words = line.split()
            cmd = words[0]
            try:
                if cmd == "quit":
                    self.out("OK quit")
                    break
                elif cmd == "close":
                    self.close_clients()
                elif cmd == "batch":
                    self.send(b"".join(build(part.split())[0] for part in " ".join(words[1:]).split("|")))
                elif not handle(cmd, words):
                    data, options = build(words)
                    self.send(data, int(options.get("split", 0)))
            except Exception as e:  # a bad command is reported, never fatal
                self.out("ERR %s %s" % (cmd, e))
                continue
            self.out("OK " + cmd)
        self.close_clients()
        self.stop_listening()
