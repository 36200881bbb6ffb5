"""Reads the built documentation site as a reader would: serves it on
127.0.0.1, opens every page in headless Chromium and fails when

- a page logs an error to the console or throws (a missing script, style or
  image shows there as well, and as a failed request to the server);
- an internal link leads to no file, or to a fragment that no element of the
  target page carries;
- an image of a gallery example or of the guide has not loaded or is blank
  (a single colour), or a gallery example shows no image at all.

It writes screenshots of the front page and of one gallery page. The browser
is driven through the DevTools protocol over a websocket (websocket-client),
so nothing but Debian's Chromium is needed.

    python scripts/check_docs.py SITE_DIR SCREENSHOT_DIR
"""

import argparse
import base64
import functools
import http.server
import json
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request
from pathlib import Path

import websocket

PAGE_TIMEOUT = 30.0  # seconds for one page to load and report
SCREENSHOTS = {
    "front-page.png": "index.html",
    "gallery-page.png": "auto_gallery/spectral/plot_dirichlet_eigenvalues.html",
}

# What the page reports once loaded: its links, the ids its fragments may
# name, and for each image whether it decoded and how many colours a
# 64 x 64 sample of it has (a blank figure has one).
INSPECT_PAGE = """
(async () => {
  await Promise.all([...document.images].map(img => img.decode().catch(() => null)));
  const sample = document.createElement("canvas");
  sample.width = sample.height = 64;
  const context = sample.getContext("2d", {willReadFrequently: true});
  const images = [...document.images].map(img => {
    let colours = 0;
    if (img.complete && img.naturalWidth > 0) {
      context.clearRect(0, 0, 64, 64);
      context.drawImage(img, 0, 0, 64, 64);
      const data = context.getImageData(0, 0, 64, 64).data;
      const seen = new Set();
      for (let i = 0; i < data.length; i += 4) seen.add(data.slice(i, i + 4).join(","));
      colours = seen.size;
    }
    return {src: img.currentSrc || img.src, width: img.naturalWidth, colours: colours,
            gallery: img.matches(".sphx-glr-single-img, .sphx-glr-multi-img")};
  });
  return {
    links: [...document.querySelectorAll("a[href]")].map(a => a.href),
    ids: [...document.querySelectorAll("[id], a[name]")].map(e => e.id || e.getAttribute("name")),
    images: images,
  };
})()
"""


class Server(http.server.ThreadingHTTPServer):
    """Serves the site from 127.0.0.1 and remembers the requests that failed."""

    def __init__(self, root: Path) -> None:
        self.failed: list[str] = []
        handler = functools.partial(QuietHandler, directory=str(root))
        super().__init__(("127.0.0.1", 0), handler)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_request(self, code: int | str = "-", size: int | str = "-") -> None:
        if isinstance(code, int) and code >= 400:
            assert isinstance(self.server, Server)
            self.server.failed.append(f"{code} {self.path}")

    def log_message(self, format: str, *args: object) -> None:
        pass


class Browser:
    """Headless Chromium and one page of it, spoken to through the DevTools protocol."""

    def __init__(self, profile: Path) -> None:
        self.process = subprocess.Popen(
            [
                "chromium",
                "--headless",
                "--no-sandbox",  # running as root, as CI does
                "--disable-gpu",
                "--no-first-run",
                "--disable-extensions",
                "--disable-background-networking",
                "--remote-debugging-address=127.0.0.1",
                "--remote-debugging-port=0",
                f"--user-data-dir={profile}",
                "--window-size=1280,900",
                "about:blank",
            ],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        port_file = profile / "DevToolsActivePort"
        deadline = time.monotonic() + PAGE_TIMEOUT
        while not port_file.exists() or not port_file.read_text().strip():
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise SystemExit("Chromium did not open its DevTools port")
            time.sleep(0.1)
        port = int(port_file.read_text().split()[0])
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as response:
            targets = json.load(response)
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(
            page["webSocketDebuggerUrl"], timeout=PAGE_TIMEOUT, suppress_origin=True
        )
        self.next_id = 0
        self.events: list[dict] = []
        for domain in ("Page", "Runtime", "Log"):
            self.call(f"{domain}.enable")

    def call(self, method: str, **params: object) -> dict:
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            self.events.append(message)

    def wait_for(self, event: str) -> None:
        deadline = time.monotonic() + PAGE_TIMEOUT
        while not any(e.get("method") == event for e in self.events):
            if time.monotonic() > deadline:
                raise TimeoutError(event)
            self.events.append(json.loads(self.socket.recv()))

    def open(self, url: str) -> tuple[dict, list[str]]:
        """Loads url; returns what INSPECT_PAGE reports and the console errors."""
        self.events = []
        self.call("Page.navigate", url=url)
        self.wait_for("Page.loadEventFired")
        report = self.call("Runtime.evaluate", expression=INSPECT_PAGE, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in report:
            raise RuntimeError(f"inspecting {url}: {report['exceptionDetails']}")
        return report["result"]["value"], console_errors(self.events)

    def screenshot(self, path: Path) -> None:
        size = self.call("Page.getLayoutMetrics")["cssContentSize"]
        clip = {"x": 0, "y": 0, "width": 1280, "height": min(size["height"], 4000), "scale": 1}
        shot = self.call("Page.captureScreenshot", format="png", clip=clip, captureBeyondViewport=True)
        path.write_bytes(base64.b64decode(shot["data"]))

    def close(self) -> None:
        self.socket.close()
        self.process.terminate()
        self.process.wait(timeout=PAGE_TIMEOUT)


def console_errors(events: list[dict]) -> list[str]:
    errors = []
    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
            errors.append(" ".join(str(a.get("value", a.get("description", ""))) for a in params["args"]))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            errors.append(details.get("exception", {}).get("description", details["text"]))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            entry = params["entry"]
            errors.append(f"{entry['text']} {entry.get('url', '')}".strip())
    return errors


def check_site(site: Path, screenshots: Path) -> list[str]:
    problems = []
    server = Server(site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f"http://127.0.0.1:{server.server_address[1]}/"
    pages = sorted(p.relative_to(site).as_posix() for p in site.rglob("*.html"))
    ids: dict[str, set[str]] = {}
    links: dict[str, list[str]] = {}
    gallery_images = 0
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(Path(profile))
        try:
            for page in pages:
                report, errors = browser.open(origin + page)
                problems += [f"{page}: console: {error}" for error in errors]
                ids[page] = set(report["ids"])
                links[page] = report["links"]
                is_example = page.startswith("auto_gallery/") and "/plot_" in page
                shown = [image for image in report["images"] if image["gallery"]]
                if is_example and not shown:
                    problems.append(f"{page}: the example shows no image")
                gallery_images += len(shown)
                for image in report["images"]:
                    if image["width"] == 0:
                        problems.append(f"{page}: image not loaded: {image['src']}")
                    elif image["colours"] < 2:
                        problems.append(f"{page}: blank image: {image['src']}")
                if page in SCREENSHOTS.values():
                    name = next(n for n, p in SCREENSHOTS.items() if p == page)
                    browser.screenshot(screenshots / name)
        finally:
            browser.close()
    server.shutdown()
    server.server_close()
    problems += [f"request failed: {failure}" for failure in server.failed]

    internal = external = 0
    for page, hrefs in links.items():
        for href in hrefs:
            if not href.startswith(origin):
                external += href.startswith(("http:", "https:"))
                continue
            internal += 1
            target, _, fragment = href.removeprefix(origin).partition("#")
            target = urllib.parse.unquote(target) or "index.html"
            if target.endswith("/"):
                target += "index.html"
            if not (site / target).is_file():
                problems.append(f"{page}: link to a missing file: {href}")
            elif fragment and target in ids and urllib.parse.unquote(fragment) not in ids[target]:
                problems.append(f"{page}: link to a missing anchor: {href}")
    print(
        f"checked {len(pages)} pages in Chromium: {internal} internal links, "
        f"{external} external links (not followed), {gallery_images} gallery images"
    )
    return problems


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("site", type=Path, help="the built HTML site")
    parser.add_argument("screenshots", type=Path, help="where the screenshots are written")
    args = parser.parse_args()
    args.screenshots.mkdir(parents=True, exist_ok=True)
    problems = check_site(args.site.resolve(), args.screenshots)
    for problem in problems:
        print(problem)
    print("screenshots:", ", ".join(str(args.screenshots / name) for name in SCREENSHOTS))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
