// Loads the proof page (tests/web/proof.cpp) in Debian's headless Chromium
// from a local server and checks what it shows:
//
//   node --test tests/web/check.mjs    (PROOF_PAGE_DIR: the built page)
//
// PROOF_SCREENSHOT=FILE keeps the screenshot the colour check read.
// The browser is the system's (CHROMIUM, default /usr/bin/chromium); none is
// downloaded. Every wait is on the page's own `proof` counters.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { decodePng } from './png.mjs';
import { launch, serve, shown565 } from './browser.mjs';

const pageDir = process.env.PROOF_PAGE_DIR;
// A page that never gets going fails the wait after this long.
const WAIT_MS = 20000;

// The proof page's picture (tests/web/proof.cpp, make_sprite.py).
const SCREEN_WIDTH = 320;
const SCREEN_HEIGHT = 240;
const SCALE = 2; // the page's CSS shows the screen at twice its size
const BANDS = [0xf800, 0x07e0, 0x001f, 0xffff, 0x0841, 0x8410, 0x52aa, 0x0000];
const SPRITE = { x: 150, y: 100, size: 16, frame: 2, core: 4 };
// The sprite's frame is 8-bit (200, 100, 50): SDL keeps each channel's top bits.
const SPRITE_FRAME_565 = ((200 >> 3) << 11) | ((100 >> 2) << 5) | (50 >> 3);
const SPRITE_CORE_565 = 0x07ff;

const UPDATES_PER_SECOND = 37;
const AUDIO_RATE = 22050;
const AUDIO_S16LSB = 0x8010;
// Windows the rates are measured over, in the page's own updates and calls.
const UPDATE_WINDOW = 3 * UPDATES_PER_SECOND;
const AUDIO_WINDOW_SAMPLES = 2 * AUDIO_RATE;

// The RGB565 value the proof page draws at a screen pixel.
function expectedPixel(x, y) {
    const sx = x - SPRITE.x;
    const sy = y - SPRITE.y;
    if (sx >= 0 && sy >= 0 && sx < SPRITE.size && sy < SPRITE.size) {
        if (Math.min(sx, sy, SPRITE.size - 1 - sx, SPRITE.size - 1 - sy) < SPRITE.frame) {
            return SPRITE_FRAME_565;
        }
        const coreStart = (SPRITE.size - SPRITE.core) / 2;
        if (sx >= coreStart && sx < coreStart + SPRITE.core && sy >= coreStart && sy < coreStart + SPRITE.core) {
            return SPRITE_CORE_565;
        }
        // The colour key: the background shows through.
    }
    return BANDS[Math.floor(x / (SCREEN_WIDTH / BANDS.length))];
}

const hex = (value) => '0x' + value.toString(16).padStart(4, '0');

let server;
let browser;
let page;

async function proof(of = page) {
    return of.evaluate(() => globalThis.proof);
}

// Waits until the page's counters pass a test, and returns them.
async function waitForProofOn(of, predicate, what, ...args) {
    try {
        await of.waitForFunction(predicate, { timeout: WAIT_MS, polling: 50 }, ...args);
    } catch (error) {
        throw new Error(`page never showed ${what}: ${JSON.stringify(await proof(of))}`, { cause: error });
    }
    return proof(of);
}

const waitForProof = (...args) => waitForProofOn(page, ...args);

// The counters of a frame drawn from now on: the page has handled whatever
// happened before (events queued while it was hidden among them).
async function freshProof(of = page) {
    const stale = await proof(of);
    return waitForProofOn(of, (frames) => globalThis.proof.frames > frames, 'a new frame', stale.frames);
}

// A tab of the browser with the proof page loaded and drawing; setup, if
// given, runs in the tab before the page's own scripts.
async function openProof(on, setup) {
    const tab = await on.newPage();
    if (setup) await tab.evaluateOnNewDocument(setup);
    await tab.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
    const problems = [];
    tab.on('pageerror', (error) => problems.push(String(error)));
    await tab.goto(`http://127.0.0.1:${server.address().port}/`);
    try {
        await tab.waitForFunction(() => globalThis.proof && (globalThis.proof.failed || globalThis.proof.frames >= 2),
            { timeout: WAIT_MS, polling: 50 });
    } catch (error) {
        throw new Error(`the page did not start: ${problems.join('; ')}`, { cause: error });
    }
    const state = await proof(tab);
    assert.equal(state.failed, undefined, `the page failed: ${state.failed}`);
    return tab;
}

before(async () => {
    assert.ok(pageDir, 'PROOF_PAGE_DIR names the built page');
    server = await serve(pageDir);
});

after(() => server?.close());

describe('proof page in headless Chromium', () => {
    before(async () => {
        browser = await launch();
        page = await openProof(browser);
    });
    after(async () => {
        await browser?.close();
    });

    test('the screen is 16-bit and shows exact RGB565 colours, scaled crisply', async () => {
        const png = await page.screenshot({
            type: 'png',
            clip: { x: 0, y: 0, width: SCREEN_WIDTH * SCALE, height: SCREEN_HEIGHT * SCALE },
        });
        if (process.env.PROOF_SCREENSHOT) fs.writeFileSync(process.env.PROOF_SCREENSHOT, png);
        const shot = decodePng(png);
        assert.equal(shot.width, SCREEN_WIDTH * SCALE);
        const wrong = [];
        for (let y = 0; y < shot.height; ++y) {
            for (let x = 0; x < shot.width; ++x) {
                const at = (y * shot.width + x) * 4;
                const seen = shown565(shot.pixels[at], shot.pixels[at + 1], shot.pixels[at + 2]);
                const wanted = expectedPixel(Math.floor(x / SCALE), Math.floor(y / SCALE));
                if (seen !== wanted && wrong.length < 10) {
                    wrong.push(`(${x},${y}) ${hex(seen)} not ${hex(wanted)}`);
                }
            }
        }
        assert.deepEqual(wrong, []);
        assert.equal((await proof()).screenBits, 16);
    });

    test('the colour-keyed sprite is RLE-encoded', async () => {
        assert.equal((await proof()).spriteRle, 1);
    });

    test('keys reach SDL', async () => {
        const cases = [
            { key: 'ArrowUp', sdlKey: 0x40000052 },
            { key: 'Space', sdlKey: 0x20 },
            { key: 'Enter', sdlKey: 0x0d },
        ];
        for (const { key, sdlKey } of cases) {
            const before = await proof();
            await page.keyboard.press(key);
            const seen = await waitForProof(
                (downs, ups) => globalThis.proof.keyDowns > downs && globalThis.proof.keyUps > ups,
                `${key} pressed and released`, before.keyDowns, before.keyUps);
            assert.equal(seen.keyDowns, before.keyDowns + 1, key);
            assert.equal(seen.lastKey, sdlKey, key);
        }
    });

    test('the audio callback runs at 22050 Hz, signed 16-bit mono', async () => {
        const start = await waitForProof(() => globalThis.proof.audioCalls > 0, 'an audio callback');
        assert.deepEqual([start.audioFreq, start.audioFormat, start.audioChannels], [AUDIO_RATE, AUDIO_S16LSB, 1]);
        const end = await waitForProof(
            (samples) => globalThis.proof.audioSamples >= samples,
            `${AUDIO_WINDOW_SAMPLES} more audio samples`, start.audioSamples + AUDIO_WINDOW_SAMPLES);
        // SDL fills the browser's buffers in bursts; over seconds the rate holds.
        const seconds = (end.audioLastTicks - start.audioLastTicks) / 1000;
        const rate = (end.audioSamples - start.audioSamples) / seconds;
        console.log(`audio: ${end.audioCalls - start.audioCalls} calls, ${rate.toFixed(0)} samples a second`);
        assert.ok(Math.abs(rate - AUDIO_RATE) < AUDIO_RATE * 0.1, `${rate} samples a second`);
    });

    test('updates hold 37 a second, one call per display frame', async () => {
        const start = await proof();
        const end = await waitForProof(
            (updates) => globalThis.proof.updates >= updates,
            `${UPDATE_WINDOW} more updates`, start.updates + UPDATE_WINDOW);
        const seconds = (end.ticks - start.ticks) / 1000;
        const updateRate = (end.updates - start.updates) / seconds;
        const frameRate = (end.frames - start.frames) / seconds;
        const busyShare = (end.busyMs - start.busyMs) / (end.ticks - start.ticks);
        console.log(`main loop: ${updateRate.toFixed(2)} updates and ${frameRate.toFixed(1)} frames a second, ` +
            `${(busyShare * 100).toFixed(1)}% of the time in the frame function`);
        // Counted over the window only: the page's first frames, while it
        // compiles and loads on a busy machine, may stall.
        assert.equal(end.dropped - start.dropped, 0, 'no update dropped');
        assert.ok(Math.abs(updateRate - UPDATES_PER_SECOND) < 0.5, `${updateRate} updates a second`);
    });

    test("a standard-layout pad's buttons reach SDL as game controller buttons", async () => {
        // No pad exists in a headless browser: the page is handed one
        // through the browser's gamepad interface, in its standard layout.
        const tab = await openProof(browser, () => {
            const pad = {
                id: 'Test pad', index: 0, connected: true, mapping: 'standard', timestamp: 1,
                axes: [0, 0, 0, 0],
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
            };
            globalThis.testPad = pad;
            navigator.getGamepads = () => [pad];
        });
        // The browser's standard button numbers, and SDL's for them.
        const cases = [
            { button: 0, sdlButton: 0, name: 'A' },
            { button: 1, sdlButton: 1, name: 'B' },
            { button: 8, sdlButton: 4, name: 'Back' },
            { button: 9, sdlButton: 6, name: 'Start' },
            { button: 12, sdlButton: 11, name: 'D-pad up' },
            { button: 16, sdlButton: 5, name: 'Guide' },
        ];
        const setButton = (button, pressed) => tab.evaluate((index, down) => {
            testPad.buttons[index] = { pressed: down, touched: down, value: down ? 1 : 0 };
            testPad.timestamp += 1;
        }, button, pressed);
        try {
            for (const { button, sdlButton, name } of cases) {
                const before = await proof(tab);
                await setButton(button, true);
                const down = await waitForProofOn(tab, (downs) => globalThis.proof.padButtonDowns > downs,
                    `${name} pressed`, before.padButtonDowns);
                assert.equal(down.lastPadButton, sdlButton, name);
                await setButton(button, false);
                await waitForProofOn(tab, (ups) => globalThis.proof.padButtonUps > ups,
                    `${name} released`, before.padButtonUps);
            }
        } finally {
            await tab.close();
            await page.bringToFront();
        }
    });

    test('losing the focus reaches SDL', async () => {
        const before = await freshProof();
        // A second tab in front takes the focus from the page and hides it,
        // as a player switching away does; the page's frames stop until it
        // is in front again, and then see the event.
        const other = await browser.newPage();
        try {
            await other.bringToFront();
            await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: WAIT_MS, polling: 50 });
        } finally {
            await other.close();
            await page.bringToFront();
        }
        const seen = await waitForProof((losses) => globalThis.proof.focusLosses > losses,
            'a focus loss', before.focusLosses);
        assert.equal(seen.focusLosses, before.focusLosses + 1);
    });

    test('sound held back by the browser starts at the first key', async () => {
        // A fresh tab, where no key has been pressed yet; its audio held
        // back as a desktop browser holds back a page that has had no key
        // or click.
        const tab = await openProof(browser);
        try {
            await waitForProofOn(tab, () => globalThis.proof.audioCalls > 0, 'an audio callback');
            await tab.evaluate(() => Module.SDL2.audioContext.suspend());
            const held = await freshProof(tab);
            const later = await waitForProofOn(tab, (frames) => globalThis.proof.frames >= frames,
                'frames on', held.frames + 30);
            assert.equal(later.audioCalls, held.audioCalls, 'no audio while held back');
            await tab.keyboard.press('Space');
            await waitForProofOn(tab, (calls) => globalThis.proof.audioCalls > calls,
                'an audio callback after a key', held.audioCalls);
        } finally {
            await tab.close();
            await page.bringToFront();
        }
    });

    // Last: the reload starts every counter again.
    test('a file in the browser storage survives a reload', async () => {
        const first = await waitForProof(() => globalThis.proof.saved, 'its load count saved');
        assert.ok(first.loads >= 1, `${first.loads} loads`);
        await page.reload();
        const second = await waitForProof(() => globalThis.proof?.saved, 'its load count saved again');
        // Other tabs of the page count their loads too: the count only grows.
        assert.ok(second.loads > first.loads, `${second.loads} loads after ${first.loads}`);
    });
});
