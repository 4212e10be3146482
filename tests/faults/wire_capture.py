"""One real request of the report client, as bytes on the wire: zh_report_run
sends one event to a socket that only listens and keeps what it read."""
import socket
import subprocess
import threading


def capture_request(report_run, data_dir, *extra):
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    got = {}

    def serve():
        conn, _ = server.accept()
        data = b""
        while chunk := conn.recv(65536):
            data += chunk
        got["request"] = data
        conn.close()
    t = threading.Thread(target=serve)
    t.start()
    subprocess.run([report_run, "--data-dir", str(data_dir) + "/", "--port",
                    str(server.getsockname()[1]), *extra, "--events", "1"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    t.join(10)
    server.close()
    return got["request"]
