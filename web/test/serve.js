// The browser tests' web server: only the files directly in the build folder, on 127.0.0.1 at a
// free port, with the content types the installable page needs and nothing cached by the browser.
// `server.cut()` closes it with every open connection, as a network that goes away would.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
                ".webmanifest": "application/manifest+json", ".png": "image/png" };

// `cacheControl`: the header sent with every file (by default nothing is kept: "no-store").
function serve(root, cacheControl = "no-store") {
  const server = http.createServer((req, res) => {
    const name = path.basename(decodeURIComponent(new URL(req.url, "http://x").pathname)) || "index.html";
    const file = path.join(root, name);
    if (!fs.existsSync(file) || !fs.statSync(file).isFile()) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": cacheControl });
    fs.createReadStream(file).pipe(res);
  });
  const sockets = new Set();
  server.on("connection", (s) => { sockets.add(s); s.on("close", () => sockets.delete(s)); });
  server.cut = () => new Promise((resolve) => { server.close(resolve); for (const s of sockets) s.destroy(); });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

module.exports = { serve };
