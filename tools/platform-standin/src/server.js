#!/usr/bin/env node
'use strict';
// Command line of the platform stand-in. Prints nothing secret: request lines carry method, path and status.
const fs = require('node:fs');
const path = require('node:path');
const { parseArgs } = require('node:util');
const { createStandin, API_PREFIX } = require('./app');
const { isLoopback } = require('./control');
const { SEEDS } = require('./seed');

const USAGE = `usage: node src/server.js [options]
  --host H             address to listen on (127.0.0.1)
  --port P             port; 0 picks a free one (0)
  --seed NAME          data set: ${Object.keys(SEEDS).join(', ')} (demo)
  --control            enable the test control API under /_control (loopback only)
  --tls                serve https; needs --cert and --key (PEM files)
  --cert F, --key F    server certificate chain and private key
  --access-ttl S       access token lifetime in seconds (900)
  --otp-code C         the one-time code every request receives (123456)
  --otp-ttl S          one-time code lifetime in seconds (300)
  --url-file F         write the API base URL here once listening
  --quiet              do not log requests`;

function fail(message) {
    process.stderr.write(`platform-standin: ${message}\n${USAGE}\n`);
    process.exit(2);
}

function seconds(text, name) {
    const value = Number(text);
    if (!Number.isFinite(value) || value <= 0) fail(`--${name} must be a positive number of seconds`);
    return value;
}

let args;
try {
    args = parseArgs({
        options: {
            host: { type: 'string', default: '127.0.0.1' },
            port: { type: 'string', default: '0' },
            seed: { type: 'string', default: 'demo' },
            control: { type: 'boolean', default: false },
            tls: { type: 'boolean', default: false },
            cert: { type: 'string' },
            key: { type: 'string' },
            'access-ttl': { type: 'string', default: '900' },
            'otp-code': { type: 'string', default: '123456' },
            'otp-ttl': { type: 'string', default: '300' },
            'url-file': { type: 'string' },
            quiet: { type: 'boolean', default: false },
            help: { type: 'boolean', default: false },
        },
    }).values;
} catch (error) {
    fail(error.message);
}
if (args.help) {
    process.stdout.write(`${USAGE}\n`);
    process.exit(0);
}
const loopback = isLoopback(args.host) || args.host === 'localhost';
if (!loopback && !args.tls) fail('plain http is for loopback only: use --tls for another address');
if (!loopback && args.control) fail('--control needs a loopback --host');
if (args.tls && (!args.cert || !args.key)) fail('--tls needs --cert and --key');
if (!SEEDS[args.seed]) fail(`unknown seed "${args.seed}"`);
if (!/^\d{6}$/.test(args['otp-code'])) fail('--otp-code must be six digits');
const port = Number(args.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) fail('--port must be 0..65535');

const log = args.quiet ? () => {} : (line) => process.stdout.write(`${new Date().toISOString()} ${line}\n`);
const standin = createStandin({
    seed: args.seed,
    accessTtlSeconds: seconds(args['access-ttl'], 'access-ttl'),
    otpCode: args['otp-code'],
    otpTtlSeconds: seconds(args['otp-ttl'], 'otp-ttl'),
    control: args.control,
    tls: args.tls ? { cert: args.cert, key: args.key } : null,
    log,
});

standin.server.on('error', (error) => {
    process.stderr.write(`platform-standin: ${error.message}\n`);
    process.exit(1);
});
standin.server.listen(port, args.host, () => {
    const { port: actual } = standin.server.address();
    const host = args.host.includes(':') ? `[${args.host}]` : args.host;
    const url = `${args.tls ? 'https' : 'http'}://${host}:${actual}${API_PREFIX}`;
    if (args['url-file']) {
        // Written whole, then renamed, so a reader never sees half a URL.
        const tmp = `${args['url-file']}.${process.pid}.tmp`;
        fs.mkdirSync(path.dirname(path.resolve(args['url-file'])), { recursive: true });
        fs.writeFileSync(tmp, `${url}\n`);
        fs.renameSync(tmp, args['url-file']);
    }
    process.stdout.write(`platform-standin: seed ${args.seed}${args.control ? ', control API on' : ''}, ` +
        `listening on ${url}\n`);
});

// Nothing to save: all state is in memory and meant to go.
process.on('SIGTERM', () => process.exit(0));
process.on('SIGINT', () => process.exit(0));
