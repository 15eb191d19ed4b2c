// Parses each string of the JSON array in the file named by argv[2] with
// Node.js's WHATWG URL and prints the results as a JSON array.
import { readFileSync } from 'node:fs';

const inputs = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const results = inputs.map((input) => {
  try {
    const u = new URL(input);
    return { ok: true, href: u.href, protocol: u.protocol, hostname: u.hostname, port: u.port };
  } catch {
    return { ok: false };
  }
});
process.stdout.write(JSON.stringify(results));
