// tests/web/browser_test.mjs -- the web site in a real browser: Debian's Chromium, headless,
// driven over its DevTools protocol (on the pipe Chromium offers with
// --remote-debugging-pipe, so no client package is needed).
//
//   node tests/web/browser_test.mjs SITE_DIR NATIVE_BUILD
//
// Cases:
//   - the game on the virtual clock (a flight with shots on level 0, its sound mixed into a
//     file) and the editor on the
//     virtual clock (load, pick, stamp, save) run the same input script in the page and as
//     the native programs on the headless machine: the captures hold the same pictures
//     (header, palette and every pixel, byte for byte; the page stores its PNGs
//     uncompressed), the console output is the same, and the saved level's bytes are the
//     native run's, and so is the game's sound file; so does the editor loading a level by
//     its typed name and saving it, with Save onto another level asked about and cancelled;
//     and so does F5 in the editor, the world played in the game's page and back;
//   - the game on the real clock: frames are shown, and a key pressed in the page reaches
//     the game (held Q ends it, with its closing lines on the page's console), after which
//     the page's audio plays the sound device's mix;
//   - the editor on the real clock, worked with the page's mouse through the file dialog,
//     every click a press and release sent together, and F5 there playing the world in the
//     game's page until its quit key brings the editor back;
//   - levelgen answered through the page's input line, its level kept over a reload;
//   - the game and the editor on the real clock, recorded in the page (VW_RECORD): a key
//     held when the page loses the focus is let go, Alt+Enter held toggles once and never
//     reaches the game, a pad button held (navigator.getGamepads faked) is one press, the
//     right and middle buttons are themselves, and the record replays headless to the
//     page's pictures and saved level; replayed in a page, the page's pointer is ignored.
// VW_WEB_SHOTS=DIR keeps screenshots of the game and the editor pages; VW_WEB_ONLY=REGEX
// runs only the cases whose names match.
// Exits 0 when every case passed, 1 otherwise.
import { spawnSync } from "node:child_process";

import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";
import * as zlib from "node:zlib";

import { extraFiles, openPage, screenshot as shoot, serve, startBrowser } from "./chromium.mjs";

const [siteDir, nativeBuild] = process.argv.slice(2).map(p => path.resolve(p));
if (!siteDir || !nativeBuild) {
    console.error("usage: node browser_test.mjs SITE_DIR NATIVE_BUILD");
    process.exit(2);
}
const shotsDir = process.env.VW_WEB_SHOTS || "";
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vw-web-"));

//-----------------------------------------------------------------------------
// Pictures: what a PNG holds, independent of how its image data was compressed
//-----------------------------------------------------------------------------
function pictureOf(bytes) {
    if (bytes.subarray(0, 8).toString("binary") !== "\x89PNG\r\n\x1a\n") return { text: bytes.toString("binary") };
    const chunks = [];
    const idat = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.subarray(at + 4, at + 8).toString("binary");
        const data = bytes.subarray(at + 8, at + 8 + length);
        if (type === "IDAT") idat.push(data); else chunks.push(type + ":" + data.toString("hex"));
        at += 12 + length;
    }
    return { chunks: chunks.join("|"), rows: zlib.inflateSync(Buffer.concat(idat)) };
}

function samePicture(a, b) {
    const pa = pictureOf(a), pb = pictureOf(b);
    if (pa.text !== undefined || pb.text !== undefined) return pa.text === pb.text;
    return pa.chunks === pb.chunks && Buffer.compare(pa.rows, pb.rows) === 0;
}

//-----------------------------------------------------------------------------
// The native programs on the headless machine
//-----------------------------------------------------------------------------
function runNative(program, args, scriptText, env) {
    const dir = fs.mkdtempSync(path.join(scratch, program + "-"));
    for (const name of fs.readdirSync(path.join(nativeBuild, "run")))
        fs.copyFileSync(path.join(nativeBuild, "run", name), path.join(dir, name));
    fs.writeFileSync(path.join(scratch, program + ".script"), scriptText);
    const run = spawnSync(path.join(nativeBuild, "bin", program), args, {
        cwd: dir, encoding: "buffer", timeout: 120000,
        env: { ...process.env, ...env, VW_MACHINE: "headless", VW_SCRIPT: path.join(scratch, program + ".script") },
    });
    return { dir, status: run.status, output: run.stdout.toString("utf8"), errors: run.stderr.toString("utf8") };
}

// The same script in the page, on its headless machine; the files named come back.
async function runInPage(browser, server, page, program, args, scriptText, env, files, extraQuery = {}) {
    const scriptPath = "/scripts/" + program + ".txt";
    extraFiles.set(scriptPath, Buffer.from(scriptText));
    const query = new URLSearchParams({ args: args.join(" "), script: scriptPath, store: "memory",
                                        VW_MACHINE: "headless", ...env, ...extraQuery });
    const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/${page}?${query}`);
    await tab.waitFor("window.vwExitCode !== undefined", 120);
    const result = await tab.evaluate(`(() => {
        const files = {};
        for (const name of ${JSON.stringify(files)}) {
            try {
                const bytes = Module.FS.readFile("/player/" + name);
                let text = "";
                for (let at = 0; at < bytes.length; at += 8192)
                    text += String.fromCharCode.apply(null, Array.from(bytes.subarray(at, at + 8192)));
                files[name] = btoa(text);
            } catch (e) { files[name] = null; }
        }
        return { code: window.vwExitCode, console: document.getElementById("console").textContent, files };
    })()`);
    await tab.close();
    for (const name of Object.keys(result.files))
        result.files[name] = result.files[name] === null ? null : Buffer.from(result.files[name], "base64");
    return result;
}

//-----------------------------------------------------------------------------
// Cases
//-----------------------------------------------------------------------------
const failures = [];
function check(name, ok, detail = "") {
    console.log((ok ? "ok     " : "FAILED ") + name + (ok || !detail ? "" : "\n        " + detail));
    if (!ok) failures.push(name);
}

// Lines as the page shows them: DOS line ends once.
const pageLines = text => text.replace(/\r\n/g, "\n").replace(/\r/g, "");

async function sameRunCase(browser, server, c) {
    const native = runNative(c.program, c.args, c.script, c.env);
    check(`${c.name}: native run ends with 0`, native.status === 0, native.errors);
    const inPage = await runInPage(browser, server, c.page, c.program, c.args, c.script, c.env, c.files);
    check(`${c.name}: page run ends with 0`, inPage.code === 0, inPage.console.slice(-2000));
    for (const name of c.files) {
        const nativeBytes = fs.existsSync(path.join(native.dir, name)) ? fs.readFileSync(path.join(native.dir, name)) : null;
        const pageBytes = inPage.files[name];
        if (nativeBytes === null || pageBytes === null) {
            check(`${c.name}: ${name} written by both`, false, `native ${nativeBytes !== null}, page ${pageBytes !== null}`);
        } else if (name.endsWith(".png")) {
            check(`${c.name}: ${name} the same picture`, samePicture(nativeBytes, pageBytes));
        } else {
            check(`${c.name}: ${name} byte for byte`, Buffer.compare(nativeBytes, pageBytes) === 0);
        }
    }
    // The page shows standard output and standard error together; the native run's
    // standard error holds only the tick limit's lines, which these scripts never reach.
    if (process.env.VW_WEB_DUMP) {
        fs.writeFileSync(path.join(process.env.VW_WEB_DUMP, c.program + ".native.txt"), native.output);
        fs.writeFileSync(path.join(process.env.VW_WEB_DUMP, c.program + ".page.txt"), inPage.console);
    }
    check(`${c.name}: the same console output`, pageLines(native.output) === pageLines(inPage.console),
          JSON.stringify(pageLines(native.output).slice(-300)) + " vs " + JSON.stringify(pageLines(inPage.console).slice(-300)));
    return native.dir;
}

// The colours of an indexed PNG's pixels (filter 0 rows, as the captures are written).
function coloursOf(bytes) {
    const p = pictureOf(bytes);
    const palette = Buffer.from(p.chunks.split("|").find(c => c.startsWith("PLTE:")).slice(5), "hex");
    const colours = [];
    for (let y = 0; y < 200; ++y) {
        if (p.rows[y * 321] !== 0) throw new Error("a capture row with a filter");
        for (let x = 0; x < 320; ++x) {
            const i = p.rows[y * 321 + 1 + x];
            colours.push((palette[i * 3] << 16) | (palette[i * 3 + 1] << 8) | palette[i * 3 + 2]);
        }
    }
    return colours;
}

// The editor on the real clock, worked with the page's mouse: Load, the first row, OK.
// The screen then shows exactly what the headless run captured at the same point (the
// cursor stands on OK in both).
async function realClockEditorCase(browser, server, nativeDir) {
    const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/editor.html?store=memory`);
    await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
    await tab.send("Page.bringToFront");
    // Where a frame pixel's centre is on the page, from the frame's place in the screen.
    const place = await tab.evaluate(`(() => {
        const r = document.getElementById("screen").getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
    })()`);
    const at = (fx, fy) => ({ x: place.x + (fx + 0.5) * place.w / 320, y: place.y + (fy + 0.5) * place.h / 200 });
    // Clicks as a touchpad taps them: the press and the release sent together, no time
    // between the clicks either; the mouse driver gives each to the editor as one click.
    const click = async (fx, fy) => {
        const p = at(fx, fy);
        await tab.send("Input.dispatchMouseEvent", { type: "mouseMoved", ...p });
        await tab.send("Input.dispatchMouseEvent", { type: "mousePressed", button: "left", buttons: 1, clickCount: 1, ...p });
        await tab.send("Input.dispatchMouseEvent", { type: "mouseReleased", button: "left", buttons: 0, clickCount: 1, ...p });
    };
    await click(280, 8);
    await click(100, 58);
    await click(210, 45);
    const screenColours = () => tab.evaluate(`(() => {
        const c = document.getElementById("screen");
        const kx = c.width / 320, ky = c.height / 200;
        const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        const colours = [];
        for (let y = 0; y < 200; ++y)
            for (let x = 0; x < 320; ++x) {
                const i = ((Math.floor(y * ky + ky / 2)) * c.width + Math.floor(x * kx + kx / 2)) * 4;
                colours.push((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
            }
        return colours;
    })()`);
    const expected = coloursOf(fs.readFileSync(path.join(nativeDir, "loaded.png")));
    // What the page shows is waited for (a look every 50 ms, a minute at most), never a time.
    let differing = -1;
    for (let tries = 0; tries < 1200 && differing !== 0; ++tries) {
        if (tries > 0) await new Promise(r => setTimeout(r, 50));
        const shown = await screenColours();
        differing = expected.filter((c, i) => c !== shown[i]).length;
    }
    await shoot(tab, shotsDir, "editor-loaded.png");
    check("real clock: the editor worked with the page's mouse shows the headless run's loaded level",
          differing === 0, differing + " pixels differ");
    await tab.close();
}

// F5 in the editor's page on the real clock: the game's page takes the screen's place and
// plays, the page says so; the game's quit key held in it brings the editor back, with its
// world and title as they were. Everything waited for as the page shows it.
async function realClockPlayTestCase(browser, server) {
    const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/editor.html?store=memory`);
    await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
    await tab.send("Page.bringToFront");
    const place = await tab.evaluate(`(() => {
        const r = document.getElementById("screen").getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
    })()`);
    const at = (fx, fy) => ({ x: place.x + (fx + 0.5) * place.w / 320, y: place.y + (fy + 0.5) * place.h / 200 });
    for (const [fx, fy] of [[280, 8], [100, 58], [210, 45]]) {
        const p = at(fx, fy);
        await tab.send("Input.dispatchMouseEvent", { type: "mouseMoved", ...p });
        await tab.send("Input.dispatchMouseEvent", { type: "mousePressed", button: "left", buttons: 1, clickCount: 1, ...p });
        await tab.send("Input.dispatchMouseEvent", { type: "mouseReleased", button: "left", buttons: 0, clickCount: 1, ...p });
    }
    await tab.waitFor("/VEKTRO00\\.LEV/.test(document.title)", 60);
    const titleBefore = await tab.evaluate("document.title");
    await tab.evaluate("document.getElementById('screen').focus(), true");
    const f5 = { key: "F5", code: "F5", windowsVirtualKeyCode: 116, nativeVirtualKeyCode: 116 };
    await tab.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...f5 });
    await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...f5 });
    let playing = false;
    try {
        await tab.waitFor(`(() => { const f = document.getElementById("child");
            try { return !!f && f.contentWindow.Module.vw.framesShown() > 10; } catch (e) { return false; } })()`, 60);
        playing = true;
    } catch (e) { /* reported below */ }
    const notes = await tab.evaluate("document.getElementById('notes').textContent");
    check("real clock: F5 in the editor's page plays the world in the game's page, and the page says so",
          playing && /Playing the world as it is now in VEKTRO/.test(notes), notes);
    await shoot(tab, shotsDir, "editor-playtest.png");
    const q = { key: "q", code: "KeyQ", windowsVirtualKeyCode: 81, nativeVirtualKeyCode: 81 };
    await tab.send("Input.dispatchKeyEvent", { type: "keyDown", ...q });
    let back = false;
    for (let i = 0; i < 600 && !back; ++i) {
        await new Promise(r => setTimeout(r, 50));
        back = await tab.evaluate("!document.getElementById('child')");
        if (!back) await tab.send("Input.dispatchKeyEvent", { type: "keyDown", autoRepeat: true, ...q });
    }
    await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...q });
    const after = await tab.evaluate(`({ title: document.title, notes: document.getElementById("notes").textContent,
        shown: document.getElementById("screen-holder").classList.contains("shown") &&
               !document.getElementById("screen-holder").classList.contains("away") })`);
    check("real clock: the game's quit key brings the editor back as it was", back && after.shown &&
          after.title === titleBefore && /Back in worldedit \(VEKTRO ended with exit code 0\)/.test(after.notes),
          JSON.stringify(after));
    await shoot(tab, shotsDir, "editor-back.png");
    await tab.close();
}

// The game: takes off, shoots, turns, fires a missile, shoots and turns with a game pad,
// holds Q to quit.
const flight = [
    "20 capture flight0.png", "40 down 72", "100 down 57", "130 capture flight1.png", "160 up 57",
    "170 down 75", "230 capture flight2.png", "260 up 75", "270 down 28", "290 up 28", "300 capture flight3.png",
    "330 down 57", "360 capture flight4.png", "400 up 57", "410 up 72", "420 pad 1 plug", "425 pad 1 down A",
    "440 pad 1 axis LeftX -30000", "450 capture flight5.png", "460 pad 1 up A", "465 pad 1 axis LeftX 0",
    "470 capture flight6.png", "480 down 16",
].join("\n") + "\n";

// The editor: VEKTRO00.LEV loaded (the dialog's first row), tiles picked with the right
// button in the picker, stamped twice with the left, saved over itself, quit.
function editorScript() {
    const lines = [];
    let tick = 10;
    const at = (event) => lines.push(`${tick} ${event}`);
    const mouse = (x, y, b) => at(`mouse ${x} ${y} ${b}`);
    const click = (x, y, after = 30) => { mouse(x, y, 1); tick += 10; mouse(x, y, 0); tick += after; };
    const dialog = (button, row) => { click(...button); if (row >= 0) click(100, 58 + 8 * row); click(210, 45, 60); };
    dialog([280, 8], 0);
    at("capture loaded.png"); tick += 5;
    click(283, 50);
    at("capture picker.png"); tick += 5;
    mouse(20, 5, 2); tick += 10; mouse(40, 20, 2); tick += 10; mouse(40, 20, 0); tick += 20;
    click(283, 50);
    click(50, 50, 20);
    click(130, 90, 20);
    at("capture stamped.png"); tick += 5;
    dialog([280, 22], 0);
    at("capture saved.png"); tick += 5;
    click(280, 36);
    return lines.join("\n") + "\n";
}

// The editor: VEKTRO00.LEV chosen in the list, then VEKTRO01.LEV loaded by its typed name,
// stamped and saved with OK in Save's dialog, which offers the loaded file; then Save onto
// VEKTRO00.LEV from the list asks first, and Cancel leaves it as it was.
function editorSaveTargetScript() {
    const lines = [];
    let tick = 10;
    const at = (event) => lines.push(`${tick} ${event}`);
    const mouse = (x, y, b) => at(`mouse ${x} ${y} ${b}`);
    const click = (x, y, after = 30) => { mouse(x, y, 1); tick += 10; mouse(x, y, 0); tick += after; };
    const key = (code, after = 4) => { at(`down ${code}`); tick += 2; at(`up ${code}`); tick += after; };
    const park = () => { mouse(300, 195, 0); tick += 5; };
    click(280, 8); click(100, 58); click(210, 45, 60);
    click(280, 8);
    for (const code of [47, 18, 37, 20, 19, 24, 11, 2]) key(code);   // V E K T R O 0 1
    key(28, 60);   // Enter
    click(283, 50); mouse(20, 5, 2); tick += 10; mouse(20, 5, 0); tick += 30; click(283, 50);
    click(8, 8, 20);
    click(280, 22); park();
    at("capture offered.png"); tick += 5;
    click(210, 45, 60); park();
    at("capture saved.png"); tick += 5;
    click(280, 22); click(100, 58); click(210, 45, 60); park();
    at("capture ask.png"); tick += 5;
    click(200, 135, 40); park();
    at("capture kept.png"); tick += 5;
    click(280, 36);
    return lines.join("\n") + "\n";
}

// F5 in the editor's page: the world as it is now (a stamp not saved) played in the game's
// page, which quits on its own script; back in the editor the world is as it was. The same
// run natively: the same console (the game's closing lines among the editor's), the same
// pictures before and after, and no file of the player's changed.
async function playTestCase(browser, server) {
    const lines = [];
    let tick = 10;
    const at = (event) => lines.push(`${tick} ${event}`);
    const mouse = (x, y, b) => at(`mouse ${x} ${y} ${b}`);
    const click = (x, y, after = 30) => { mouse(x, y, 1); tick += 10; mouse(x, y, 0); tick += after; };
    const park = () => { mouse(300, 195, 0); tick += 5; };
    click(280, 8); click(100, 66); click(210, 45, 60);
    click(283, 50); mouse(20, 5, 2); tick += 10; mouse(20, 5, 0); tick += 30; click(283, 50);
    click(8, 8, 20); park();
    at("capture before.png"); tick += 5;
    at("down 63"); tick += 2; at("up 63"); tick += 60;
    park();
    at("capture after.png"); tick += 5;
    click(280, 36, 40);
    click(160, 135, 40);   // Discard
    const editor = lines.join("\n") + "\n";
    const game = ["30 down 72", "90 up 72", "100 down 16", "160 up 16"].join("\n") + "\n";
    const files = ["before.png", "after.png", "VEKTRO00.LEV", "VEKTRO01.LEV"];
    const name = "editor, F5 plays the world in the game's page";
    fs.writeFileSync(path.join(scratch, "child.script"), game);
    const native = runNative("worldedit", [], editor, { VW_TIME: "10:00:00", VW_CHILD_SCRIPT: path.join(scratch, "child.script") });
    check(`${name}: native run ends with 0`, native.status === 0, native.errors);
    extraFiles.set("/scripts/child.txt", Buffer.from(game));
    const inPage = await runInPage(browser, server, "editor.html", "worldedit", [], editor, { VW_TIME: "10:00:00" }, files,
                                   { childscript: "/scripts/child.txt" });
    check(`${name}: page run ends with 0`, inPage.code === 0, inPage.console.slice(-2000));
    for (const file of files) {
        const nativeBytes = fs.readFileSync(path.join(native.dir, file));
        const pageBytes = inPage.files[file];
        if (file.endsWith(".png")) check(`${name}: ${file} the same picture`, pageBytes && samePicture(nativeBytes, pageBytes));
        else check(`${name}: ${file} as bundled`, pageBytes && Buffer.compare(pageBytes, fs.readFileSync(path.join(nativeBuild, "run", file))) === 0 &&
                   Buffer.compare(nativeBytes, pageBytes) === 0);
    }
    check(`${name}: back in the editor the world is as it was`, inPage.files["before.png"] && inPage.files["after.png"] &&
          samePicture(inPage.files["before.png"], inPage.files["after.png"]));
    check(`${name}: the game's closing lines on the editor's console, as natively`,
          /Average Frames Per Second/.test(native.output) && pageLines(native.output) === pageLines(inPage.console),
          JSON.stringify(pageLines(native.output).slice(-300)) + " vs " + JSON.stringify(pageLines(inPage.console).slice(-300)));
}

async function realClockCase(browser, server) {
    const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/game.html?args=0&store=memory`);
    await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
    const first = await tab.evaluate("Module.vw.framesShown()");
    await new Promise(r => setTimeout(r, 1500));
    const later = await tab.evaluate("Module.vw.framesShown()");
    check("real clock: frames are shown", later > first + 10, `${first} then ${later} frames`);
    await tab.send("Page.bringToFront");
    await tab.evaluate("document.getElementById('screen').focus(), true");
    await shoot(tab, shotsDir, "game.png");
    // Alt+Enter: fullscreen and back, the keys never reaching the game.
    const enter = { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13, modifiers: 1 };
    const altEnter = async () => {
        await tab.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...enter });
        await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...enter });
        await new Promise(r => setTimeout(r, 500));
        return tab.evaluate("document.fullscreenElement ? document.fullscreenElement.id : ''");
    };
    const on = await altEnter(), off = await altEnter();
    check("real clock: Alt+Enter shows the screen in fullscreen and back", on === "screen-holder" && off === "",
          JSON.stringify([on, off]));
    // A shot (Space): the first key lets the page's audio start, and the device's mix is
    // pulled from then on.
    const space = { key: " ", code: "Space", windowsVirtualKeyCode: 32, nativeVirtualKeyCode: 32 };
    await tab.send("Input.dispatchKeyEvent", { type: "keyDown", ...space });
    await new Promise(r => setTimeout(r, 100));
    await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...space });
    await new Promise(r => setTimeout(r, 700));
    const sound = await tab.evaluate("Module.vw.audioState()");
    check("real clock: the game's sound plays in the page after the first key",
          sound.state === "running" && sound.heard > 0, JSON.stringify(sound));
    // Q held: the game's quit key. The game ends and prints its closing lines.
    const key = { key: "q", code: "KeyQ", windowsVirtualKeyCode: 81, nativeVirtualKeyCode: 81 };
    await tab.send("Input.dispatchKeyEvent", { type: "keyDown", ...key });
    for (let i = 0; i < 20; ++i) {
        await new Promise(r => setTimeout(r, 50));
        await tab.send("Input.dispatchKeyEvent", { type: "keyDown", autoRepeat: true, ...key });
    }
    let ended = false;
    try { await tab.waitFor("window.vwExitCode !== undefined", 20); ended = true; } catch (e) { /* reported below */ }
    await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
    const text = await tab.evaluate("document.getElementById('console').textContent");
    check("real clock: a key reaches the game (held Q ends it)", ended && /frame/i.test(text), text.slice(-500));
    await tab.close();
}

// levelgen on the real clock, answered through the page's input line as a user types;
// the level it writes is the native run's, and it is still there after a reload (the
// player's directory in IndexedDB).
async function levelgenCase(browser, server) {
    const answers = ["7", "12", "9"];
    const nativeDir = fs.mkdtempSync(path.join(scratch, "levelgen-"));
    spawnSync(path.join(nativeBuild, "bin", "levelgen"), [], {
        cwd: nativeDir, input: Buffer.from(answers.join("\n") + "\n"), env: { ...process.env, VW_MACHINE: "headless" },
        timeout: 60000 });
    // The generator writes "Vektro07.LEV"; the game finds it without regard to case.
    const nativeFile = path.join(nativeDir, "Vektro07.LEV");
    const nativeLevel = fs.existsSync(nativeFile) ? fs.readFileSync(nativeFile) : Buffer.alloc(0);
    const base = `http://127.0.0.1:${server.address().port}`;
    const tab = await openPage(browser, base + "/levelgen.html");
    for (const [i, answer] of answers.entries()) {
        await tab.waitFor("window.vwStarted && /: $/.test(document.getElementById('console').textContent)", 30);
        const before = await tab.evaluate("document.getElementById('console').textContent.length");
        await tab.evaluate("document.getElementById('line').focus(), true");
        await tab.send("Input.insertText", { text: answer });
        await tab.send("Input.dispatchKeyEvent", { type: "keyDown", key: "Enter", code: "Enter", windowsVirtualKeyCode: 13 });
        await tab.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Enter", code: "Enter", windowsVirtualKeyCode: 13 });
        // The next question, or after the last answer the end.
        if (i + 1 < answers.length)
            await tab.waitFor(`document.getElementById('console').textContent.length > ${before} + ${answer.length + 1}`, 30);
    }
    await tab.waitFor("window.vwExitCode !== undefined", 30);
    const code = await tab.evaluate("window.vwExitCode");
    const written = await tab.evaluate(`(() => {
        try { return btoa(String.fromCharCode.apply(null, Array.from(Module.FS.readFile("/player/Vektro07.LEV")))); }
        catch (e) { return ""; } })()`);
    await shoot(tab, shotsDir, "levelgen.png");
    check("levelgen: answers typed into the page end it with 0", code === 0, String(code));
    check("levelgen: the level written is the native run's", nativeLevel.length > 0 &&
          Buffer.compare(Buffer.from(written, "base64"), nativeLevel) === 0);
    await tab.close();
    const again = await openPage(browser, base + "/levelgen.html");
    await again.waitFor("window.vwStarted", 30);
    const kept = await again.evaluate("Module.FS.readdir('/player').join(' ')");
    check("levelgen: the new level is kept over a reload", / Vektro07.LEV/.test(" " + kept), kept);
    check("bundled files and their manifest are in the player's directory",
          / VEKTRO00.LEV/.test(" " + kept) && / .bundled-files/.test(" " + kept), kept);
    await again.close();
}

// A new version of the site bundles a changed VEKTRO.INI and VEKTRO.PAL: the player's
// changed VEKTRO.INI stays and the new one goes beside it as VEKTRO.INI.new (said once on
// the page); the palette the player never changed is brought up to date.
async function bundledUpdateCase(browser, server) {
    const base = `http://127.0.0.1:${server.address().port}`;
    const first = await openPage(browser, base + "/levelgen.html");
    await first.waitFor("window.vwStarted", 30);
    const mine = "; mine\r\n";
    await first.evaluate(`Module.FS.writeFile("/player/VEKTRO.INI", ${JSON.stringify(mine)}), true`);
    await first.evaluate(`new Promise(r => Module.FS.syncfs(false, () => r(true)))`);
    await first.close();
    const newIni = Buffer.from("; a new version\r\n"), newPal = Buffer.alloc(768, 7);
    extraFiles.set("/bundled/VEKTRO.INI", newIni);
    extraFiles.set("/bundled/VEKTRO.PAL", newPal);
    const second = await openPage(browser, base + "/levelgen.html");
    await second.waitFor("window.vwStarted", 30);
    const read = name => second.evaluate(`(() => { try { return Array.from(Module.FS.readFile("/player/${name}")); }
                                                   catch (e) { return null; } })()`);
    const ini = await read("VEKTRO.INI"), iniNew = await read("VEKTRO.INI.new"), pal = await read("VEKTRO.PAL");
    const notes = await second.evaluate("document.getElementById('notes').textContent");
    extraFiles.delete("/bundled/VEKTRO.INI");
    extraFiles.delete("/bundled/VEKTRO.PAL");
    check("update: the player's changed VEKTRO.INI stays", ini && Buffer.from(ini).toString() === mine);
    check("update: the new VEKTRO.INI goes beside it, and the page says so",
          iniNew && Buffer.compare(Buffer.from(iniNew), newIni) === 0 && /VEKTRO\.INI\.new/.test(notes), notes);
    check("update: the unchanged VEKTRO.PAL is replaced by the new one", pal && Buffer.compare(Buffer.from(pal), newPal) === 0);
    await second.close();
}

//-----------------------------------------------------------------------------
// Input on the real clock, recorded in the page and replayed
//-----------------------------------------------------------------------------
const pause = ms => new Promise(r => setTimeout(r, ms));

// The "bytes" of a record, in order, as hex pairs.
function recordBytes(record) {
    const bytes = [];
    for (const line of record.split("\n")) {
        const m = /^\d+ bytes((?: [0-9a-f]{2})+)$/.exec(line);
        if (m) bytes.push(...m[1].trim().split(" "));
    }
    return bytes;
}

// How often the byte sequence `seq` stands in the bytes.
function countSequence(bytes, seq) {
    let n = 0;
    for (let i = 0; i + seq.length <= bytes.length; ++i)
        if (seq.every((b, k) => bytes[i + k] === b)) ++n;
    return n;
}

// The record's "mouse" lines as [x, y, buttons].
function recordMouse(record) {
    return record.split("\n").map(l => /^\d+ mouse (\d+) (\d+) (\d+)$/.exec(l)).filter(m => m)
        .map(m => [Number(m[1]), Number(m[2]), Number(m[3])]);
}

// Captures every 60 ticks for `seconds`: the same pictures come back in every replay.
function captureScript(prefix, seconds) {
    const lines = [];
    for (let tick = 60; tick <= seconds * 240; tick += 60) lines.push(`${tick} capture ${prefix}${tick}.png`);
    return lines.join("\n") + "\n";
}

// A program page on the real clock, recording into /tmp/page.rec, with a script of
// captures; its frame's place for the pointer.
async function recordingPage(browser, server, page, args, script) {
    extraFiles.set("/scripts/" + page + ".captures", Buffer.from(script));
    const query = new URLSearchParams({ args: args.join(" "), store: "memory", VW_RECORD: "/tmp/page.rec",
                                        VW_TIME: "10:00:00", script: "/scripts/" + page + ".captures" });
    const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/${page}?${query}`);
    await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
    await tab.send("Page.bringToFront");
    await tab.evaluate("document.getElementById('screen').focus(), true");
    const place = await tab.evaluate(`(() => {
        const r = document.getElementById("screen").getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
    })()`);
    tab.at = (fx, fy) => ({ x: place.x + (fx + 0.5) * place.w / 320, y: place.y + (fy + 0.5) * place.h / 200 });
    return tab;
}

// What a finished page left: its record, its console and the captures it wrote.
async function pageResult(tab) {
    await tab.waitFor("window.vwExitCode !== undefined", 30);
    return tab.evaluate(`(() => {
        const captures = {};
        for (const name of Module.FS.readdir("/player"))
            if (/^(rec|rep)\\d+\\.png$/.test(name)) {
                const bytes = Module.FS.readFile("/player/" + name);
                let text = "";
                for (let at = 0; at < bytes.length; at += 8192)
                    text += String.fromCharCode.apply(null, Array.from(bytes.subarray(at, at + 8192)));
                captures[name] = btoa(text);
            }
        let record = "", level = null;
        try { record = Module.FS.readFile("/tmp/page.rec", { encoding: "utf8" }); } catch (e) { /* none */ }
        try { level = btoa(String.fromCharCode.apply(null, Array.from(Module.FS.readFile("/player/VEKTRO00.LEV")))); }
        catch (e) { /* none */ }
        return { code: window.vwExitCode, console: document.getElementById("console").textContent, record, captures,
                 level };
    })()`);
}

// The record replayed by the native program on the headless machine: it matches the run
// (no complaint), ends as the page did and takes the same pictures.
function checkNativeReplay(name, program, args, result) {
    const recordFile = path.join(scratch, program + "-page.rec");
    fs.writeFileSync(recordFile, result.record);
    const dir = fs.mkdtempSync(path.join(scratch, program + "-replay-"));
    for (const file of fs.readdirSync(path.join(nativeBuild, "run")))
        fs.copyFileSync(path.join(nativeBuild, "run", file), path.join(dir, file));
    const run = spawnSync(path.join(nativeBuild, "bin", program), args, {
        cwd: dir, encoding: "buffer", timeout: 120000,
        env: { ...process.env, VW_MACHINE: "headless", VW_SCRIPT: recordFile },
    });
    const errors = run.stderr.toString("utf8");
    check(`${name}: the page's record replays headless without a complaint`,
          run.status === 0 && !/does not match/.test(errors), `exit ${run.status}: ${errors.slice(-600)}`);
    check(`${name}: the replay's console output is the page's`,
          pageLines(run.stdout.toString("utf8")) === pageLines(result.console),
          JSON.stringify(run.stdout.toString("utf8").slice(-200)) + " vs " + JSON.stringify(result.console.slice(-200)));
    const names = Object.keys(result.captures).sort();
    let differing = [];
    for (const file of names) {
        const mine = path.join(dir, file);
        if (!fs.existsSync(mine) || !samePicture(fs.readFileSync(mine), Buffer.from(result.captures[file], "base64")))
            differing.push(file);
    }
    check(`${name}: the replay takes the page's ${names.length} pictures`, names.length >= 4 && differing.length === 0,
          `${names.length} captures, differing: ${differing.join(" ")}`);
    return dir;
}

// A standard game pad as navigator.getGamepads gives it, button 0 (A) as given.
const fakePads = `(pressed) => [{ id: "fake pad", index: 0, connected: true, mapping: "standard",
    timestamp: performance.now(), axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: i === 0 && pressed, touched: false,
                                                   value: i === 0 && pressed ? 1 : 0 })) }]`;

// The game on the real clock, recorded: a turn key held when the page loses the focus
// is let go then; Alt+Enter held (the browser repeating it) toggles fullscreen once and
// never reaches the game; a pad button held over many looks is one press (no repeat
// before the typematic delay); the record
// replays headless to the same frames and pictures.
async function gameRecordCase(browser, server) {
    const name = "page record, game";
    const tab = await recordingPage(browser, server, "game.html", ["0"], captureScript("rec", 30));
    await tab.evaluate(`(() => {
        window.toggles = 0;
        const toggle = Module.vw.toggleFullscreen;
        Module.vw.toggleFullscreen = function () { ++window.toggles; return toggle.apply(this, arguments); };
        window.padPressed = null;   // no pad
        const pads = ${fakePads};
        Object.defineProperty(navigator, "getGamepads", { configurable: true,
            value: () => (window.padPressed === null ? [] : pads(window.padPressed)) });
        return true;
    })()`);
    const key = (type, k, extra = {}) => tab.send("Input.dispatchKeyEvent", { type, ...k, ...extra });
    // Turn left held, repeating; then the window loses the focus (the key's release
    // happens elsewhere and never reaches the page).
    const left = { key: "ArrowLeft", code: "ArrowLeft", windowsVirtualKeyCode: 37, nativeVirtualKeyCode: 37 };
    await key("rawKeyDown", left);
    for (let i = 0; i < 6; ++i) { await pause(60); await key("rawKeyDown", left, { autoRepeat: true }); }
    await tab.evaluate("window.dispatchEvent(new FocusEvent('blur')), true");
    await pause(500);
    await tab.evaluate("document.getElementById('screen').focus(), true");
    // Alt+Enter held: the browser repeats it.
    const enter = { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13, modifiers: 1 };
    await key("rawKeyDown", enter);
    for (let i = 0; i < 8; ++i) { await pause(40); await key("rawKeyDown", enter, { autoRepeat: true }); }
    await key("keyUp", enter);
    await pause(400);
    const toggles = await tab.evaluate("window.toggles");
    if (await tab.evaluate("!!document.fullscreenElement")) await tab.evaluate("document.exitFullscreen().then(() => true)");
    await pause(300);
    // The pad's A (shoot) held over many looks (but for less than the typematic delay of
    // half a second, after which it would repeat as a held key does), then let go, then
    // the pad goes.
    await tab.evaluate("window.padPressed = false, true");
    await pause(300);
    await tab.evaluate("window.padPressed = true, true");
    await pause(300);
    await tab.evaluate("window.padPressed = false, true");
    await pause(300);
    await tab.evaluate("window.padPressed = null, true");
    await pause(300);
    // Q: the game ends.
    const q = { key: "q", code: "KeyQ", windowsVirtualKeyCode: 81, nativeVirtualKeyCode: 81 };
    await key("keyDown", q);
    for (let i = 0; i < 10; ++i) {
        if (await tab.evaluate("window.vwExitCode !== undefined")) break;
        await pause(50);
        await key("keyDown", q, { autoRepeat: true });
    }
    const result = await pageResult(tab);
    await key("keyUp", q);
    await tab.close();
    check(`${name}: the page run ends with 0`, result.code === 0, result.console.slice(-500));
    const bytes = recordBytes(result.record);
    check(`${name}: a held key is let go when the page loses the focus`,
          countSequence(bytes, ["e0", "4b"]) >= 2 && countSequence(bytes, ["e0", "cb"]) === 1,
          `${countSequence(bytes, ["e0", "4b"])} makes, ${countSequence(bytes, ["e0", "cb"])} breaks of Left`);
    check(`${name}: Alt+Enter held toggles fullscreen once`, toggles === 1, `${toggles} toggles`);
    check(`${name}: Alt+Enter never reaches the game`, !bytes.includes("1c") && !bytes.includes("9c"),
          bytes.filter(b => b === "1c" || b === "9c").join(" "));
    check(`${name}: a pad button held over many looks is pressed once`,
          bytes.filter(b => b === "39").length === 1 && bytes.filter(b => b === "b9").length === 1,
          `${bytes.filter(b => b === "39").length} makes, ${bytes.filter(b => b === "b9").length} breaks of Space`);
    checkNativeReplay(name, "VEKTRO", ["0"], result);
}

// The editor on the real clock, recorded: the level loaded through the dialog, a brush
// taken with the right button, the middle button, a fast left drag stamping (several
// pointer moves in one tick, which reach the editor at the tick's boundary together, as
// the replay gives them), Ctrl+S, Quit. The right and middle buttons reach the mouse
// driver as themselves; the record replays headless to the same pictures and the same
// saved level. Replayed in a page on the real clock it takes no notice of the page's
// own pointer, and gives the native replay's pictures.
async function editorRecordCase(browser, server) {
    const name = "page record, editor";
    const tab = await recordingPage(browser, server, "editor.html", [], captureScript("rec", 30));
    const mouse = (type, fx, fy, button = "none", buttons = 0) =>
        tab.send("Input.dispatchMouseEvent", { type, ...tab.at(fx, fy), button, buttons, clickCount: 1 });
    const press = async (fx, fy, button, bit, moves = 1, step = 20) => {
        await mouse("mouseMoved", fx, fy);
        await pause(150);
        await mouse("mousePressed", fx, fy, button, bit);
        await pause(150);
        for (let i = 1; i <= moves; ++i) {
            await mouse("mouseMoved", fx + step * i, fy + (i % 3) * 4, button, bit);
            await pause(moves > 1 ? 2 : 150);
        }
        await pause(100);
        await mouse("mouseReleased", fx + step * moves, fy + (moves % 3) * 4, button, 0);
        await pause(300);
    };
    await press(280, 8, "left", 1, 0);      // Load
    await press(100, 58, "left", 1, 0);     // the first row
    await press(210, 45, "left", 1, 0);     // OK
    await pause(400);
    await press(40, 40, "right", 2);        // a brush of level cells
    await press(120, 100, "middle", 4);
    await press(10, 120, "left", 1, 60, 4); // stamped along a fast drag
    const s = { key: "s", code: "KeyS", windowsVirtualKeyCode: 83, nativeVirtualKeyCode: 83, modifiers: 2 };
    const control = { key: "Control", code: "ControlLeft", windowsVirtualKeyCode: 17, nativeVirtualKeyCode: 17, modifiers: 2 };
    await tab.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...control });
    await tab.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...s });
    await pause(100);
    await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...s });
    await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...control, modifiers: 0 });
    await pause(500);
    await press(280, 36, "left", 1, 0);     // Quit
    const result = await pageResult(tab);
    await tab.close();
    check(`${name}: the page run ends with 0`, result.code === 0, result.console.slice(-500));
    // The buttons held, press by press: three clicks through the dialog, right, middle,
    // the drag, Quit.
    const held = recordMouse(result.record).map(m => m[2]).filter((b, i, all) => b !== 0 && b !== all[i - 1]);
    check(`${name}: the right and middle buttons reach the driver as 2 and 4`, held.join(" ") === "1 1 1 2 4 1 1",
          `buttons held: ${held.join(" ")}`);
    const nativeDir = checkNativeReplay(name, "worldedit", [], result);
    const saved = fs.existsSync(path.join(nativeDir, "VEKTRO00.LEV")) ? fs.readFileSync(path.join(nativeDir, "VEKTRO00.LEV")) : null;
    const bundled = fs.readFileSync(path.join(nativeBuild, "run", "VEKTRO00.LEV"));
    check(`${name}: the replay saves the level the page saved, stamped`,
          saved !== null && result.level !== null && Buffer.compare(saved, Buffer.from(result.level, "base64")) === 0 &&
          Buffer.compare(saved, bundled) !== 0,
          saved === null ? "no level saved" : "the levels differ, or nothing was stamped");

    // The record replayed in a page on the real clock while the page's pointer moves and
    // clicks over the screen: the replay's own pointer alone counts.
    extraFiles.set("/scripts/editor.rec", Buffer.from(result.record.replace(/ capture rec/g, " capture rep")));
    const query = new URLSearchParams({ store: "memory", script: "/scripts/editor.rec" });
    const replay = await openPage(browser, `http://127.0.0.1:${server.address().port}/editor.html?${query}`);
    await replay.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
    await replay.send("Page.bringToFront");
    const r = await replay.evaluate(`(() => {
        const r = document.getElementById("screen").getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
    })()`);
    for (let i = 0; i < 40; ++i) {
        if (await replay.evaluate("window.vwExitCode !== undefined")) break;
        const p = { x: r.x + r.w * (0.1 + 0.8 * ((i * 7) % 10) / 10), y: r.y + r.h * (0.1 + 0.8 * ((i * 3) % 10) / 10) };
        await replay.send("Input.dispatchMouseEvent", { type: "mouseMoved", ...p, button: "none", buttons: 0 });
        await pause(60);
        if (i % 5 === 4) {
            await replay.send("Input.dispatchMouseEvent", { type: "mousePressed", ...p, button: "right", buttons: 2, clickCount: 1 });
            await pause(60);
            await replay.send("Input.dispatchMouseEvent", { type: "mouseReleased", ...p, button: "right", buttons: 0, clickCount: 1 });
        }
        await pause(60);
    }
    let replayed = { code: "none", console: "(the replay never ended: the page's pointer took it elsewhere)", captures: {} };
    try { replayed = await pageResult(replay); } catch (e) { /* reported below */ }
    await replay.close();
    check(`${name}: the record replayed in a page ends with 0`, replayed.code === 0, replayed.console.slice(-500));
    const names = Object.keys(result.captures).sort();
    const differing = names.filter(file => {
        const mine = replayed.captures[file.replace(/^rec/, "rep")];
        return !mine || !samePicture(fs.readFileSync(path.join(nativeDir, file)), Buffer.from(mine, "base64"));
    });
    check(`${name}: the replay in the page ignores the page's pointer`, differing.length === 0,
          `${differing.length} of ${names.length} pictures differ from the native replay's`);
}

async function editorShot(browser, server) {
    if (!shotsDir) return;
    const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/editor.html?store=memory`);
    await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
    await new Promise(r => setTimeout(r, 500));
    // The pointer over the map window, where the driver draws its cursor.
    await tab.send("Input.dispatchMouseEvent", { type: "mouseMoved", x: 300, y: 250 });
    await new Promise(r => setTimeout(r, 500));
    await shoot(tab, shotsDir, "editor.png");
    await tab.close();
    const start = await openPage(browser, `http://127.0.0.1:${server.address().port}/index.html`);
    await start.waitFor("document.readyState === 'complete'", 30);
    await shoot(start, shotsDir, "start.png");
    await start.close();
}

const server = await serve(siteDir);
const browser = startBrowser(scratch);
let crashed = null;
try {
    const time = { VW_TIME: "10:00:00" };
    // VW_WEB_ONLY=REGEX runs only the cases whose names match (while working on them).
    const only = process.env.VW_WEB_ONLY ? new RegExp(process.env.VW_WEB_ONLY) : null;
    const want = caseName => !only || only.test(caseName);
    if (want("flight")) await sameRunCase(browser, server, { name: "game, flight with shots on level 0", page: "game.html", program: "VEKTRO",
        args: ["0"], script: flight, env: { ...time, VW_AUDIO: "flight.wav" },
        files: ["flight0.png", "flight1.png", "flight2.png", "flight3.png", "flight4.png", "flight5.png", "flight6.png", "flight.wav"] });
    let editorDir = null;
    if (want("editor") || want("realClockEditor")) editorDir = await sameRunCase(browser, server, { name: "editor, load pick stamp save", page: "editor.html", program: "worldedit",
        args: [], script: editorScript(), env: time,
        files: ["loaded.png", "picker.png", "stamped.png", "saved.png", "VEKTRO00.LEV"] });
    if (want("typedSave")) {
        const targetDir = await sameRunCase(browser, server, { name: "editor, typed load then save", page: "editor.html",
            program: "worldedit", args: [], script: editorSaveTargetScript(), env: time,
            files: ["offered.png", "saved.png", "ask.png", "kept.png", "VEKTRO00.LEV", "VEKTRO01.LEV"] });
        const bundled = name => fs.readFileSync(path.join(nativeBuild, "run", name));
        const saved = name => fs.readFileSync(path.join(targetDir, name));
        check("editor, typed load then save: level 0 is byte for byte the bundled one",
              Buffer.compare(saved("VEKTRO00.LEV"), bundled("VEKTRO00.LEV")) === 0);
        check("editor, typed load then save: level 1, loaded by its typed name, is the one saved",
              Buffer.compare(saved("VEKTRO01.LEV"), bundled("VEKTRO01.LEV")) !== 0);
    }
    if (want("playTest")) await playTestCase(browser, server);
    if (want("realClock")) await realClockCase(browser, server);
    if (want("gameRecord")) await gameRecordCase(browser, server);
    if (want("editorRecord")) await editorRecordCase(browser, server);
    if (want("realClockEditor")) await realClockEditorCase(browser, server, editorDir);
    if (want("realClockPlayTest")) await realClockPlayTestCase(browser, server);
    if (want("levelgen")) await levelgenCase(browser, server);
    if (want("bundledUpdate")) await bundledUpdateCase(browser, server);
    if (want("editorShot")) await editorShot(browser, server);
} catch (e) {
    crashed = e;
}
const exited = new Promise(resolve => browser.child.once("exit", resolve));
browser.child.kill();
await exited;
server.close();
// Chromium's helper processes may still be leaving the profile.
try { fs.rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }); } catch (e) { /* left in the temporary directory */ }
if (crashed) {
    console.error("browser test stopped: " + (crashed.stack || crashed));
    console.error(browser.stderr().slice(-3000));
    process.exit(1);
}
console.log(failures.length === 0 ? "All browser tests passed." : failures.length + " browser test(s) failed.");
process.exit(failures.length === 0 ? 0 : 1);
