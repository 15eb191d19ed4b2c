// The update endpoint of the update tests, in a process of its own so that a
// download never waits for the test's event loop. Started by startEndpoint in
// update.mjs with an IPC channel: argv[2] is the port on 127.0.0.1. Messages in:
// { routes, seq } (a path to a file to serve with 200, or to a bare status);
// answered with { applied: seq }. Messages out: { listening }, { error },
// { request: { url, accept, time } } sent before the request is answered.
import fs from 'node:fs';
import http from 'node:http';

const port = Number(process.argv[2]);
let routes = {};

process.on('message', (msg) => {
  if (msg.routes) {
    routes = msg.routes;
    process.send({ applied: msg.seq });
  }
});
// The test process went away: nothing is left to serve for.
process.on('disconnect', () => process.exit(0));

const server = http.createServer((req, res) => {
  process.send({ request: { url: req.url, accept: req.headers.accept, time: Date.now() } });
  res.on('error', () => {});
  const route = routes[req.url];
  if (typeof route === 'number') {
    res.writeHead(route);
    return res.end();
  }
  if (!route) {
    res.writeHead(404);
    return res.end();
  }
  res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
  fs.createReadStream(route).pipe(res);
});
server.on('error', (e) => {
  process.send({ error: e.message }, () => process.exit(1));
});
server.listen(port, '127.0.0.1', () => process.send({ listening: port }));
