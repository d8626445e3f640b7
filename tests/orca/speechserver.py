#!/usr/bin/python3
"""A speech server for the screen-reader test: it answers speech-dispatcher's
SSIP protocol on a Unix socket, speaks nothing, and records every text it is
asked to say, with the time it was asked, one JSON object a line.

Orca talks to it through Debian's speechd client, found at the address that
SPEECHD_ADDRESS names (unix_socket:PATH). Replies carry the codes that
speech-dispatcher itself sends, so the client takes every command as done;
with notifications asked for, each message is reported begun and ended at
once, as a synthesiser that speaks infinitely fast would.

usage: speechserver.py SOCKET RECORD
"""

import json
import os
import socketserver
import sys
import threading
import time

# SET settings and the code speech-dispatcher answers each with.
SET_REPLIES = {
    "CLIENT_NAME": "208 OK CLIENT NAME SET",
    "PRIORITY": "202 OK PRIORITY SET",
    "RATE": "203 OK RATE SET",
    "PITCH": "204 OK PITCH SET",
    "PITCH_RANGE": "263 OK PITCH RANGE SET",
    "PUNCTUATION": "205 OK PUNCTUATION SET",
    "CAP_LET_RECOGN": "206 OK CAP LET RECOGNITION SET",
    "SPELLING": "207 OK SPELLING SET",
    "VOICE_TYPE": "209 OK VOICE SET",
    "SYNTHESIS_VOICE": "209 OK VOICE SET",
    "LANGUAGE": "201 OK LANGUAGE SET",
    "OUTPUT_MODULE": "216 OK OUTPUT MODULE SET",
    "VOLUME": "218 OK VOLUME SET",
    "SSML_MODE": "219 OK SSML MODE SET",
    "NOTIFICATION": "222 OK NOTIFICATION SET",
    "PAUSE_CONTEXT": "220 OK PAUSE CONTEXT SET",
    "DEBUG": "262 OK DEBUGGING SET",
    "HISTORY": "220 OK HISTORY SET",
}
OTHER_REPLIES = {
    "CANCEL": "213 OK CANCELED",
    "STOP": "210 OK STOPPED",
    "PAUSE": "211 OK PAUSED",
    "RESUME": "212 OK RESUMED",
}

record_lock = threading.Lock()
message_ids = iter(range(1, 1 << 30))
client_ids = iter(range(1, 1 << 30))


class Session(socketserver.StreamRequestHandler):
    def setup(self):
        super().setup()
        self.client_id = next(client_ids)
        self.notify = False
        self.write_lock = threading.Lock()

    def send(self, *lines):
        with self.write_lock:
            self.wfile.write(b"".join(line.encode() + b"\r\n" for line in lines))
            self.wfile.flush()

    def reply(self, code, data, message):
        self.send(*["%d-%s" % (code, item) for item in data], "%d %s" % (code, message))

    def record(self, kind, text):
        entry = {"time": time.monotonic(), "kind": kind, "text": text}
        with record_lock:
            self.server.record.write(json.dumps(entry) + "\n")
            self.server.record.flush()

    def queued(self, kind, text):
        self.record(kind, text)
        message_id = next(message_ids)
        self.reply(225, [str(message_id)], "OK MESSAGE QUEUED")
        if self.notify:
            for code, event in [(701, "BEGIN"), (702, "END")]:
                self.reply(code, [str(message_id), str(self.client_id)], event)

    def read_data(self):
        """The text of a SPEAK: lines up to the one that is a single dot, with
        a doubled leading dot standing for one."""
        lines = []
        while True:
            line = self.rfile.readline()
            if not line:
                return None
            line = line.decode("utf-8").rstrip("\r\n")
            if line == ".":
                return "\n".join(lines)
            lines.append(line[1:] if line.startswith("..") else line)

    def handle(self):
        while True:
            line = self.rfile.readline()
            if not line:
                return
            words = line.decode("utf-8").rstrip("\r\n").split(" ")
            command = words[0].upper()
            if command == "SET" and len(words) >= 3:
                setting = words[2].upper()
                if setting == "NOTIFICATION" and len(words) >= 5:
                    self.notify = self.notify or words[4].lower() == "on"
                self.send(SET_REPLIES.get(setting, "200 OK SET"))
            elif command == "HISTORY" and words[1:3] == ["GET", "CLIENT_ID"]:
                self.reply(249, [str(self.client_id)], "OK CLIENT ID SENT")
            elif command == "SPEAK":
                self.send("230 OK RECEIVING DATA")
                text = self.read_data()
                if text is None:
                    return
                self.queued("speak", text)
            elif command in ("CHAR", "KEY", "SOUND_ICON"):
                self.queued(command.lower(), " ".join(words[1:]))
            elif command in OTHER_REPLIES:
                self.record(command.lower(), "")
                self.send(OTHER_REPLIES[command])
            elif command == "LIST" and len(words) > 1 and words[1].upper() == "OUTPUT_MODULES":
                self.reply(250, ["dummy"], "OK MODULE LIST SENT")
            elif command == "LIST" and len(words) > 1 and words[1].upper() == "SYNTHESIS_VOICES":
                self.reply(249, ["English\ten\tnone"], "OK VOICE LIST SENT")
            elif command == "LIST":
                self.reply(249, ["MALE1"], "OK VOICE LIST SENT")
            elif command == "GET" and len(words) > 1:
                values = {"OUTPUT_MODULE": "dummy", "LANGUAGE": "en", "RATE": "0", "PITCH": "0",
                          "VOLUME": "100"}
                self.reply(251, [values.get(words[1].upper(), "0")], "OK GET RETURNED")
            elif command == "BLOCK" and len(words) > 1:
                begin = words[1].upper() == "BEGIN"
                self.send("260 OK INSIDE BLOCK" if begin else "261 OK OUTSIDE BLOCK")
            elif command == "QUIT":
                self.send("231 HAPPY HACKING")
                return
            else:
                self.send("300 ERR UNKNOWN COMMAND")


class Server(socketserver.ThreadingUnixStreamServer):
    daemon_threads = True


def main():
    path, record_path = sys.argv[1], sys.argv[2]
    if os.path.exists(path):
        os.unlink(path)
    with open(record_path, "a", encoding="utf-8") as record, Server(path, Session) as server:
        server.record = record
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
