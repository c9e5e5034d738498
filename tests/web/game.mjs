// The game's page (scripts/web-build.sh) in Debian's headless Chromium,
// loaded from a local server and checked by what it shows:
//
//   node --test tests/web/game.mjs
//
// GAME_PAGE_DIR: the built page (index.html and the rest), with the game's
// data/ beside it; GAME_ROUTE: a replay of a level set's level 1 from
// gyrotube-check --replays, GAME_ROUTE_TIME its time ("0:28.75"), and
// GAME_ROUTE_SET that level set's file, by absolute path, when the page
// lacks it (the page is given it at the same path).
// GAME_SHOTS=DIR keeps the screens the checks read.
// The browser is the system's (CHROMIUM, default /usr/bin/chromium). Every
// wait is on the page: its screen, its output, its own pass counter.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { decodePng } from './png.mjs';
import { launch, serve, shown565 } from './browser.mjs';

const pageDir = process.env.GAME_PAGE_DIR;
const routeFile = process.env.GAME_ROUTE;
const routeTime = process.env.GAME_ROUTE_TIME;
const routeSet = process.env.GAME_ROUTE_SET;
const shots = process.env.GAME_SHOTS;
// A page that never shows what a check waits for fails after this long.
const WAIT_MS = 30000;
// Watching the route takes its race time and its run-up at the game's pace.
const ROUTE_WAIT_MS = 120000;

const SCREEN_WIDTH = 320;
const SCREEN_HEIGHT = 240;
const CENTRE = 0xffff; // an x that centres, as in the game
// The game's sheets (src/screens.cpp): file, frame width and height, first.
const SHEETS = {
    splash: ['splash.png', 320, 64, 0],
    font: ['font.png', 8, 8, 32],
    numbers: ['numbers.png', 18, 20, 48],
};
const BANNER_TITLE = 0;
const BANNER_PAUSED = 4;
const BANNER_Y = 56;
const HUD_X = 10;
const HUD_Y = 10;
const HUD_RIGHT = -11;
const PROMPT_Y = 214;
const RACE_TIME = /^\d+:\d\d;\d\d$/;
// The title's choice of level (src/choice.cpp): its two lines.
const CHOICE_LEVEL_Y = 150;
const CHOICE_BEST_Y = 166;
// The ghost's colour: blue over red by more than a fifth of full scale; the
// ghost at the start line, seen from the run-up, covers some 20 pixels.
const GHOST_BLUER = 51;
const GHOST_SEEN = 10;
const UPDATES_PER_SECOND = 37;
// Passes the page runs while a paused race must show the same time: over a
// second at any display rate.
const PAUSE_PASSES = 90;

// --- The screen, read as the game drew it ---------------------------------

const rgb565 = (r, g, b) => ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);

// A sprite sheet as the game loads it: RGB565 values, magenta transparent.
function loadSheet([file, frameW, frameH, first]) {
    const png = decodePng(fs.readFileSync(path.join(pageDir, 'data', file)));
    const values = new Int32Array(png.width * png.height);
    for (let i = 0; i < values.length; ++i) {
        const [r, g, b] = png.pixels.subarray(i * 4, i * 4 + 3);
        values[i] = r === 255 && g === 0 && b === 255 ? -1 : rgb565(r, g, b);
    }
    return { width: png.width, height: png.height, values, frameW, frameH, first };
}

// The value of frame n's pixel (x, y), -1 where transparent (src/video.cpp:
// frames follow one another left to right, then top to bottom).
function framePixel(sheet, n, x, y) {
    const at = sheet.frameW * n;
    const sx = (at % sheet.width) + x;
    const sy = Math.floor(at / sheet.width) * sheet.frameH + y;
    if (sx >= sheet.width || sy >= sheet.height) return -1;
    return sheet.values[sy * sheet.width + sx];
}

// How many of a frame's opaque pixels the screen shows at (x, y); null when
// one differs.
function frameMatch(screen, sheet, n, x, y) {
    let matched = 0;
    for (let fy = 0; fy < sheet.frameH; ++fy) {
        for (let fx = 0; fx < sheet.frameW; ++fx) {
            const value = framePixel(sheet, n, fx, fy);
            if (value < 0) continue;
            if (screen.at(x + fx, y + fy) !== value) return null;
            ++matched;
        }
    }
    return matched;
}

function hasSprite(screen, sheet, n, x, y) {
    if (x === CENTRE) x = Math.floor((SCREEN_WIDTH - sheet.frameW) / 2);
    return frameMatch(screen, sheet, n, x, y) !== null;
}

function hasText(screen, sheet, text, x, y) {
    if (x < 0) x = SCREEN_WIDTH - text.length * sheet.frameW + x;
    return [...text].every((c, i) => frameMatch(screen, sheet, c.charCodeAt(0) - sheet.first, x + i * sheet.frameW, y) !== null);
}

// The text drawn from (x, y) in characters of the alphabet: at each place
// the character whose every pixel shows, the fullest one where several do.
function readText(screen, sheet, alphabet, x, y) {
    let text = '';
    for (let at = x; at + sheet.frameW <= SCREEN_WIDTH; at += sheet.frameW) {
        let best = null;
        let bestCount = 0;
        for (const c of alphabet) {
            const count = frameMatch(screen, sheet, c.charCodeAt(0) - sheet.first, at, y);
            if (count !== null && count > bestCount) {
                best = c;
                bestCount = count;
            }
        }
        if (best === null) break;
        text += best;
    }
    return text;
}

// A line of text centred as the game centres it.
const centredX = (length) => Math.floor((SCREEN_WIDTH - length * sheets.font.frameW) / 2);
const hasCentredText = (screen, text, y) => hasText(screen, sheets.font, text, centredX(text.length), y);

// The ghost's pixels: its body is light blue, far bluer than red, unlike
// the tube, the sparks and the HUD.
function ghostPixels(screen) {
    let count = 0;
    for (let y = 0; y < SCREEN_HEIGHT; ++y) {
        for (let x = 0; x < SCREEN_WIDTH; ++x) {
            const value = screen.at(x, y);
            const red = (value >> 11) << 3;
            const blue = (value & 0x1f) << 3;
            if (blue - red > GHOST_BLUER) ++count;
        }
    }
    return count;
}

const centiseconds = (time) => {
    const [, m, s, c] = time.match(/^(\d+):(\d\d)[.;](\d\d)$/);
    return (Number(m) * 60 + Number(s)) * 100 + Number(c);
};

let server;
let browser;
let sheets;
let shotCount = 0;

// The game's 320x240 picture as the page shows it: the canvas, scaled by a
// whole number, read back one screen pixel per scaled block.
async function grab(tab, name) {
    const box = await tab.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
    });
    const scale = box.width / SCREEN_WIDTH;
    assert.ok(Number.isInteger(scale) && scale >= 1 && box.height === SCREEN_HEIGHT * scale,
        `the canvas is ${box.width}x${box.height}: not 320x240 scaled by a whole number`);
    const png = await tab.screenshot({ type: 'png', clip: box });
    if (shots && name) fs.writeFileSync(path.join(shots, `${String(++shotCount).padStart(2, '0')}-${name}.png`), png);
    const shot = decodePng(png);
    const values = new Int32Array(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (let y = 0; y < SCREEN_HEIGHT; ++y) {
        for (let x = 0; x < SCREEN_WIDTH; ++x) {
            // The middle of the block: no edge of a neighbouring pixel.
            const at = ((y * scale + (scale >> 1)) * shot.width + x * scale + (scale >> 1)) * 4;
            values[y * SCREEN_WIDTH + x] = shown565(shot.pixels[at], shot.pixels[at + 1], shot.pixels[at + 2]);
        }
    }
    return {
        scale,
        at: (x, y) => (x >= 0 && y >= 0 && x < SCREEN_WIDTH && y < SCREEN_HEIGHT ? values[y * SCREEN_WIDTH + x] : -2),
    };
}

// Grabs the screen until it passes a test, doing step (if any) before each
// grab; returns the screen.
async function waitForScreen(tab, name, what, predicate, timeout = WAIT_MS, step = null) {
    const until = Date.now() + timeout;
    for (;;) {
        if (step) await step();
        const screen = await grab(tab);
        if (predicate(screen)) return screen;
        if (Date.now() > until) {
            await grab(tab, `${name}-failed`);
            throw new Error(`the page never showed ${what}`);
        }
    }
}

// Presses key, a few passes apart, until the screen passes a test (a
// screen may take keys only after a moment); returns the screen.
const pressUntil = (tab, key, name, what, predicate) => waitForScreen(tab, name, what, predicate, WAIT_MS, async () => {
    await tab.keyboard.press(key);
    await waitForPasses(tab, 5);
});

const raceTime = (screen) => {
    const text = readText(screen, sheets.numbers, '0123456789:;', HUD_X, HUD_Y);
    return RACE_TIME.test(text) ? text : null;
};

const passes = (tab) => tab.evaluate(() => (Module.gyrotubeFigures ? Module.gyrotubeFigures.passes : 0));

// Waits until the page has run count more passes of the game.
async function waitForPasses(tab, count) {
    const start = await passes(tab);
    await tab.waitForFunction((until) => Module.gyrotubeFigures.passes >= until,
        { timeout: WAIT_MS, polling: 50 }, start + count);
}

// Runs in the tab before the page's scripts: once the game has opened the
// sound device, holds its sound back as a desktop browser does before a key
// or click (headless Chromium plays at once whatever its policy), then
// counts the calls of SDL's audio callback that play and keeps the loudest
// sample they wrote; and, given files, puts them into the page's file system before the
// game starts.
function instrument(files) {
    globalThis.audioSeen = { held: false, calls: 0, peak: 0 };
    const hook = setInterval(() => {
        const node = globalThis.Module && Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode;
        if (!node || !node.onaudioprocess) return;
        clearInterval(hook);
        const original = node.onaudioprocess;
        Module.SDL2.audioContext.suspend().then(() => {
            audioSeen.held = true;
            audioSeen.calls = 0;
        });
        node.onaudioprocess = function (event) {
            original.call(this, event);
            // A suspended context still asks now and then; none of it plays.
            if (!audioSeen.held || Module.SDL2.audioContext.state !== 'running') return;
            audioSeen.calls += 1;
            for (const sample of event.outputBuffer.getChannelData(0)) {
                audioSeen.peak = Math.max(audioSeen.peak, Math.abs(sample));
            }
        };
    }, 20);
    if (!files) return;
    // The page's `var Module = {...}` assigns through this: the files join
    // its preRun, before the game's main.
    Object.defineProperty(globalThis, 'Module', {
        configurable: true,
        set(module) {
            module.preRun.push(() => {
                for (const [name, bytes] of Object.entries(files)) {
                    FS.mkdirTree(name.slice(0, name.lastIndexOf('/')));
                    FS.writeFile(name, new Uint8Array(bytes));
                }
            });
            Object.defineProperty(globalThis, 'Module', { value: module, writable: true, configurable: true });
        },
    });
}

// A tab of the browser with the game's page at query, drawing.
async function openGame(query = '', files = null) {
    const tab = await browser.newPage();
    await tab.evaluateOnNewDocument(instrument, files);
    await tab.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
    const problems = [];
    tab.on('pageerror', (error) => problems.push(String(error)));
    await tab.goto(`http://127.0.0.1:${server.address().port}/${query}`);
    try {
        await tab.waitForFunction(() => globalThis.Module && Module.gyrotubeFigures && Module.gyrotubeFigures.passes > 2,
            { timeout: WAIT_MS, polling: 50 });
    } catch (error) {
        throw new Error(`the game did not start: ${problems.join('; ')}`, { cause: error });
    }
    return tab;
}

// A level map picture (a BMP: the game reads those too): 32 columns by
// rings rows, all floor.
function floorMap(rings) {
    const rowBytes = 32 * 3;
    const header = Buffer.alloc(54);
    header.write('BM', 0, 'latin1');
    header.writeUInt32LE(54 + rowBytes * rings, 2);
    header.writeUInt32LE(54, 10);
    header.writeUInt32LE(40, 14);
    header.writeInt32LE(32, 18);
    header.writeInt32LE(rings, 22);
    header.writeUInt16LE(1, 26);
    header.writeUInt16LE(24, 28);
    return [...Buffer.concat([header, Buffer.alloc(rowBytes * rings, 0xff)])];
}

before(async () => {
    assert.ok(pageDir, 'GAME_PAGE_DIR names the built page');
    sheets = Object.fromEntries(Object.entries(SHEETS).map(([name, sheet]) => [name, loadSheet(sheet)]));
    if (shots) fs.mkdirSync(shots, { recursive: true });
    server = await serve(pageDir);
    browser = await launch();
});

after(async () => {
    await browser?.close();
    server?.close();
});

describe('the game in headless Chromium', () => {
    let tab;
    before(async () => {
        tab = await openGame('', routeSet ? { [routeSet]: [...fs.readFileSync(routeSet)] } : null);
    });

    test('the title screen shows, scaled by a whole number', async () => {
        const screen = await waitForScreen(tab, 'title', 'the title screen', (s) =>
            hasSprite(s, sheets.splash, BANNER_TITLE, CENTRE, BANNER_Y) &&
            hasText(s, sheets.font, 'Press [A] or [B] to start', HUD_X, PROMPT_Y));
        await grab(tab, 'title');
        assert.ok(screen.scale >= 2, `scaled ${screen.scale} times in an 800x600 page`);
    });

    test('no sound before the first key; the note says so', async () => {
        await tab.waitForFunction(() => audioSeen.held, { timeout: WAIT_MS, polling: 50 });
        await waitForPasses(tab, PAUSE_PASSES);
        const seen = await tab.evaluate(() => ({
            calls: audioSeen.calls,
            note: getComputedStyle(document.getElementById('note')).display,
        }));
        assert.equal(seen.calls, 0, 'the audio callback ran before a key');
        assert.notEqual(seen.note, 'none', 'the note on sound is hidden');
    });

    test('keys start level 1 and the race clock runs', async () => {
        await tab.keyboard.press('Space');
        await waitForScreen(tab, 'runup', "level 1's run-up", (s) =>
            hasText(s, sheets.font, 'Level 1: First Light', HUD_X, HUD_Y));
        await tab.keyboard.down('ArrowUp');
        const first = raceTime(await waitForScreen(tab, 'race', 'a race time', (s) => raceTime(s) !== null));
        const later = raceTime(await waitForScreen(tab, 'race', 'the race time moving on', (s) => {
            const time = raceTime(s);
            return time !== null && centiseconds(time) > centiseconds(first);
        }));
        await tab.keyboard.up('ArrowUp');
        await grab(tab, 'race');
        assert.ok(centiseconds(later) > centiseconds(first), `${first} then ${later}`);
    });

    test('the audio callback runs after the first key, and the engine sounds', async () => {
        await tab.waitForFunction(() => audioSeen.calls > 10 && audioSeen.peak > 0,
            { timeout: WAIT_MS, polling: 50 });
        const note = await tab.evaluate(() => getComputedStyle(document.getElementById('note')).display);
        assert.equal(note, 'none', 'the note on sound stays after the sound started');
    });

    test('losing the focus pauses the race', async () => {
        const racing = raceTime(await grab(tab));
        assert.ok(racing, 'a race shows its time');
        await waitForScreen(tab, 'running', 'the race running', (s) =>
            !hasSprite(s, sheets.splash, BANNER_PAUSED, CENTRE, BANNER_Y) &&
            raceTime(s) !== null && centiseconds(raceTime(s)) > centiseconds(racing));
        // A second tab in front takes the focus and hides the page, as a
        // player switching away does.
        const other = await browser.newPage();
        try {
            await other.bringToFront();
            await tab.waitForFunction(() => document.visibilityState === 'hidden', { timeout: WAIT_MS, polling: 50 });
        } finally {
            await other.close();
            await tab.bringToFront();
        }
        const paused = await waitForScreen(tab, 'paused', 'the race paused', (s) =>
            hasSprite(s, sheets.splash, BANNER_PAUSED, CENTRE, BANNER_Y));
        const time = raceTime(paused);
        await waitForPasses(tab, PAUSE_PASSES);
        const still = await grab(tab, 'paused');
        assert.ok(hasSprite(still, sheets.splash, BANNER_PAUSED, CENTRE, BANNER_Y), 'still paused');
        assert.equal(raceTime(still), time, 'the race clock stood still');
    });

    test("a checker route watched in the page finishes in the checker's time", async (t) => {
        if (!routeFile) {
            t.skip('no GAME_ROUTE given');
            return;
        }
        // The route, then three initials chosen: a record in the watched
        // ride, which must not become the player's best run.
        const lines = fs.readFileSync(routeFile, 'latin1').trimEnd().split('\n');
        assert.equal(lines.pop(), 'end');
        lines.push('10 1 1', '00 1 3', '10 1 1', '00 1 3', '10 1 1', '00 1 3', 'end');
        const watched = path.join(fs.mkdtempSync(path.join(process.env.TMPDIR || '/tmp', 'gyrotube-web-')), 'route.replay');
        fs.writeFileSync(watched, lines.join('\n') + '\n');
        const input = await tab.$('#watch');
        await input.uploadFile(watched);
        await tab.waitForFunction(() => Module.log.some((line) => / (finished in|crashed at)/.test(line)),
            { timeout: ROUTE_WAIT_MS, polling: 100 });
        const outcome = await tab.evaluate(() => Module.log.find((line) => / (finished in|crashed at)/.test(line)));
        assert.match(outcome, /^level 1 "[^"]*": finished in /);
        assert.equal(outcome.split('finished in ')[1], routeTime, outcome);
        // The player's game again, at the title, afterwards.
        await waitForScreen(tab, 'after-replay', 'the title after the replay', (s) =>
            hasSprite(s, sheets.splash, BANNER_TITLE, CENTRE, BANNER_Y));
        const log = await tab.evaluate(() => Module.log);
        assert.ok(log.some((line) => /^(New best time|Replay: new best time) /.test(line)), 'the watched ride set a record');
        assert.deepEqual(log.filter((line) => line.startsWith('Best run kept')), [],
            "the watched ride was kept as the player's best run");
    });

    test('the game holds 37 updates a second', async () => {
        // The page's own figures over three seconds of the game's frame
        // periods; every screen draws the tube, the bulk of a pass's work.
        // Each as the page published it at the end of a pass.
        const figures = () => tab.evaluate(() => ({ ...Module.gyrotubeFigures }));
        const start = await figures();
        await tab.waitForFunction((until) => Module.gyrotubeFigures.periods >= until,
            { timeout: WAIT_MS, polling: 50 }, start.periods + 3 * UPDATES_PER_SECOND);
        const end = await figures();
        const seconds = (end.atMs - start.atMs) / 1000;
        const updates = (end.periods - start.periods) / seconds;
        const frames = (end.passes - start.passes) / seconds;
        const share = (end.busyMs - start.busyMs) / (end.atMs - start.atMs);
        console.log(`figures: ${updates.toFixed(2)} updates and ${frames.toFixed(1)} display frames a second, ` +
            `${(share * 100).toFixed(1)}% of the time in the game's passes ` +
            `(${((end.busyMs - start.busyMs) / (end.passes - start.passes)).toFixed(2)} ms a display frame)`);
        assert.ok(Math.abs(updates - UPDATES_PER_SECOND) < 0.5, `${updates} updates a second`);
    });

    // Last of this tab: the game ends, as a replay refused ends it on the
    // desktop.
    test('a file that is no replay is refused with its reason, and the game stops', async () => {
        const file = path.join(fs.mkdtempSync(path.join(process.env.TMPDIR || '/tmp', 'gyrotube-web-')), 'notes.replay');
        fs.writeFileSync(file, 'shopping list\n');
        await (await tab.$('#watch')).uploadFile(file);
        await tab.waitForFunction(() => Module.exitStatus !== undefined, { timeout: WAIT_MS, polling: 50 });
        const ended = await tab.evaluate(() => ({
            code: Module.exitStatus,
            status: document.getElementById('status').textContent,
            passes: Module.gyrotubeFigures.passes,
        }));
        assert.equal(ended.code, 1);
        assert.match(ended.status, /notes\.replay:1: not a Gyrotube replay \(reload the page to play again\)$/);
        // No pass runs on a game that has ended: a frame of the browser's
        // later, the count stands.
        await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        assert.equal(await passes(tab), ended.passes);
    });
});

describe("what the browser's storage keeps for the player", () => {
    // Two levels of plain floor: holding Up wins them.
    const files = {
        '/levels/straight.bmp': floorMap(150),
        '/levels/straight.txt': [...Buffer.from(
            'Straight|Test Pilot|levels/straight.bmp|levels/panels.png\n' +
            'Second Straight|Test Pilot|levels/straight.bmp|levels/panels.png\n')],
    };
    const query = '?set=levels/straight.txt';
    const FIRST = '  Level 1: Straight >';
    const SECOND = '< Level 2: Second Straight  ';

    test('a best time, its ghost and the level reached survive a reload', async () => {
        const tab = await openGame(query, files);
        try {
            await waitForScreen(tab, 'kept-title', 'the title', (s) =>
                hasSprite(s, sheets.splash, BANNER_TITLE, CENTRE, BANNER_Y));
            await tab.keyboard.press('Space');
            const alone = await waitForScreen(tab, 'kept-runup', 'the run-up', (s) =>
                hasText(s, sheets.font, 'Level 1: Straight', HUD_X, HUD_Y));
            await tab.keyboard.down('ArrowUp');
            await waitForScreen(tab, 'kept-entry', 'the initials grid', (s) =>
                hasText(s, sheets.font, 'New best time!', HUD_X, PROMPT_Y));
            await tab.keyboard.up('ArrowUp');
            const finished = raceTime(await grab(tab, 'kept-entry'));
            assert.ok(finished, 'the race time shows');
            // Three initials, whatever the grid offers first; then on to
            // level 2, reached.
            const saves = await tab.evaluate(() => Module.storage.saves);
            for (let i = 0; i < 3; ++i) {
                await tab.keyboard.press('Space');
                await waitForPasses(tab, 10);
            }
            await pressUntil(tab, 'Space', 'kept-second', "level 2's run-up", (s) =>
                hasText(s, sheets.font, 'Level 2: Second Straight', HUD_X, HUD_Y));
            await tab.waitForFunction((before) => Module.storage.saves > before && !Module.storage.syncing,
                { timeout: WAIT_MS, polling: 50 }, saves);

            // The title offers both levels, level 1 chosen with its best
            // time (initials of any letters: matched up to them).
            const reload = async () => {
                await tab.reload();
                await tab.waitForFunction(() => Module.gyrotubeFigures && Module.gyrotubeFigures.passes > 2,
                    { timeout: WAIT_MS, polling: 50 });
            };
            await reload();
            const best = finished.replace(';', '.');
            const bestLine = `Best ${best} by `;
            await waitForScreen(tab, 'kept-choice', `the choice of level 1 with its best time ${best}`, (s) =>
                hasCentredText(s, FIRST, CHOICE_LEVEL_Y) &&
                hasText(s, sheets.font, bestLine, centredX(bestLine.length + 3), CHOICE_BEST_Y));
            // Level 1 chosen starts with the best time and its ghost at the
            // start line.
            await tab.keyboard.press('Space');
            const withGhost = await waitForScreen(tab, 'kept-ghost', `the best time ${best} in the run-up`, (s) =>
                hasText(s, sheets.font, 'Level 1: Straight', HUD_X, HUD_Y) &&
                hasText(s, sheets.font, best, HUD_RIGHT, HUD_Y));
            assert.ok(ghostPixels(withGhost) >= ghostPixels(alone) + GHOST_SEEN,
                `no ghost at the start line: ${ghostPixels(withGhost)} pixels of its colour, ${ghostPixels(alone)} without one`);

            // Level 2 chosen starts level 2.
            await reload();
            await waitForScreen(tab, 'kept-choice-1', 'the choice of level 1', (s) => hasCentredText(s, FIRST, CHOICE_LEVEL_Y));
            // A direction is read as held at a pass: held until it shows.
            await tab.keyboard.down('ArrowRight');
            await waitForScreen(tab, 'kept-choice-2', 'the choice of level 2', (s) => hasCentredText(s, SECOND, CHOICE_LEVEL_Y));
            await tab.keyboard.up('ArrowRight');
            await tab.keyboard.press('Space');
            await waitForScreen(tab, 'kept-chosen', "level 2's run-up from the title", (s) =>
                hasText(s, sheets.font, 'Level 2: Second Straight', HUD_X, HUD_Y));
        } finally {
            await tab.close();
        }
    });
});

describe('pads', () => {
    test("a pad's buttons in the standard layout play as the keys do", async () => {
        // No pad exists in a headless browser: the page is handed one
        // through the browser's gamepad interface, in its standard layout.
        const padTab = await browser.newPage();
        await padTab.evaluateOnNewDocument(() => {
            const pad = {
                id: 'Test pad', index: 0, connected: true, mapping: 'standard', timestamp: 1,
                axes: [0, 0, 0, 0],
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
            };
            globalThis.testPad = pad;
            navigator.getGamepads = () => [pad];
        });
        await padTab.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
        await padTab.goto(`http://127.0.0.1:${server.address().port}/`);
        const setButton = (button, down) => padTab.evaluate((index, pressed) => {
            testPad.buttons[index] = { pressed, touched: pressed, value: pressed ? 1 : 0 };
            testPad.timestamp += 1;
        }, button, down);
        // The browser's standard numbers: 0 the bottom face button, 12 d-pad up.
        const press = async (button) => {
            await setButton(button, true);
            await waitForPasses(padTab, 5);
            await setButton(button, false);
            await waitForPasses(padTab, 5);
        };
        try {
            await waitForScreen(padTab, 'pad-title', 'the title', (s) =>
                hasSprite(s, sheets.splash, BANNER_TITLE, CENTRE, BANNER_Y));
            // The first press only makes the browser name the pad.
            await press(0);
            await press(0);
            await waitForScreen(padTab, 'pad-runup', "level 1's run-up from the pad", (s) =>
                hasText(s, sheets.font, 'Level 1: First Light', HUD_X, HUD_Y));
            await setButton(12, true);
            await waitForScreen(padTab, 'pad-race', 'a race from the d-pad', (s) => raceTime(s) !== null);
        } finally {
            await padTab.close();
        }
    });
});
