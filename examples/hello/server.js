// A small local web app for Vantorel to show: listens on 127.0.0.1 at the port
// given with --port (0 lets the system choose), writes runtime.json into
// VT_HOME so that Vantorel knows where to find it, and serves one page.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const i = process.argv.indexOf('--port');
const port = i >= 0 ? Number(process.argv[i + 1]) || 0 : 0;
const home = process.env.VT_HOME || __dirname;

const page = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Hello from Vantorel</title>
<style>
  body { font: 16px system-ui, sans-serif; margin: 0; display: grid; place-items: center;
         min-height: 100vh; background: #f4f1e8; color: #1d2433; }
  main { text-align: center; }
  h1 { font-size: 40px; margin: 0 0 8px; }
</style></head>
<body><main>
  <h1>Hello from the local server</h1>
  <p>This page comes from <code>examples/hello/server.js</code>, started by Vantorel.</p>
  <p><input id="note" value="Type here" aria-label="note"></p>
</main></body></html>
`;

const server = http.createServer((req, res) => {
  console.log(`${new Date().toISOString()} ${req.method} ${req.url}`);
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' });
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  res.end(req.method === 'HEAD' ? undefined : page);
});

server.listen(port, '127.0.0.1', () => {
  const url = `http://127.0.0.1:${server.address().port}/`;
  const info = JSON.stringify({ url, pid: process.pid }) + '\n';
  // Write beside and rename, so a reader never sees half a file.
  const tmp = path.join(home, `runtime.json.${process.pid}.tmp`);
  fs.writeFileSync(tmp, info);
  fs.renameSync(tmp, path.join(home, 'runtime.json'));
  console.log(`listening on ${url}`);
});

for (const sig of ['SIGTERM', 'SIGINT']) process.on(sig, () => server.close(() => process.exit(0)));
