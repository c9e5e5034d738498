// What the browser checks share: the local server a page is loaded from,
// Debian's headless Chromium, and the screen's pixels read back.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const MIME = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the files of dir on a free port of 127.0.0.1; resolves to the server.
export function serve(dir) {
    const server = http.createServer((request, response) => {
        const name = path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
        const file = path.join(dir, name === '/' ? 'index.html' : name);
        fs.readFile(file, (error, body) => {
            if (error) {
                response.writeHead(404).end();
                return;
            }
            const type = MIME[path.extname(file)] || 'application/octet-stream';
            response.writeHead(200, { 'Content-Type': type }).end(body);
        });
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The system's Chromium (CHROMIUM, default /usr/bin/chromium; none is
// downloaded), headless, with the flags known to work on these machines.
// (Headless Chromium plays a page's sound at once whatever its autoplay
// policy; the policy is given as the browser build expects it.)
export function launch() {
    return puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: [
            '--no-sandbox',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            '--force-color-profile=srgb',
            '--autoplay-policy=no-user-gesture-required',
        ],
    });
}

// The RGB565 value an 8-bit screenshot pixel stands for: each channel
// widened from 5 or 6 bits lands nearest its own value.
export const shown565 = (r, g, b) =>
    (Math.round((r * 31) / 255) << 11) | (Math.round((g * 63) / 255) << 5) | Math.round((b * 31) / 255);
