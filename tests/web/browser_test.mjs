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
//     and so does F5 in the editor, the world played in the game's page and back (with
//     objects placed: the game's page is given them as the level's data file);
//   - the game on the real clock: frames are shown, and a key pressed in the page reaches
//     the game (held Q ends it, with its closing lines on the page's console), after which
//     the page's audio plays the sound device's mix;
//   - the editor on the real clock, worked with the page's mouse through the file dialog,
//     every click a press and release sent together, and F5 there playing the world in the
//     game's page until its quit key brings the editor back;
//   - levelgen answered through the page's input line, its level kept over a reload;
//   - the end of a program said on the page (its console's last lines, a button that starts
//     it again) with nothing thrown to the console;
//   - the start page's list of the player's levels (number, size, a picture of the map, the
//     game's reason for one it would refuse) and a click on one, which plays it;
//   - a game in a tab in the background: its clock and frames stand, and go on from where
//     they were when it is back;
//   - the game's page at 1024 x 768, 1280 x 1000 and a phone's sizes: the screen the largest
//     4:3 that leaves the tools in view, and the fullscreen button;
//   - the game and the editor on the real clock, recorded in the page (VW_RECORD): a key
//     held when the page loses the focus is let go, Alt+Enter held toggles once and never
//     reaches the game, a pad button held (navigator.getGamepads faked) is one press, the
//     right and middle buttons are themselves, and the record replays headless to the
//     page's pictures and saved level; replayed in a page, the page's pointer is ignored;
//   - the platform's probe (probe.html, which scripts/web.sh --test adds): a key held as
//     text mode comes is let go then.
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
        // The files a play-test's game was given, of those named.
        const childFiles = {};
        const given = Module.vw.childFiles ? Module.vw.childFiles() : null;
        for (const name of ${JSON.stringify(files)}) {
            const bytes = given ? given[name] : undefined;
            childFiles[name] = bytes ? btoa(String.fromCharCode.apply(null, Array.from(bytes))) : null;
        }
        return { code: window.vwExitCode, console: document.getElementById("console").textContent, files, childFiles };
    })()`);
    result.exceptions = tab.exceptions.slice();
    await tab.close();
    for (const name of Object.keys(result.files))
        result.files[name] = result.files[name] === null ? null : Buffer.from(result.files[name], "base64");
    for (const name of Object.keys(result.childFiles))
        result.childFiles[name] = result.childFiles[name] === null ? null : Buffer.from(result.childFiles[name], "base64");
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
    check(`${c.name}: page run ends with 0, nothing thrown to the console`, inPage.code === 0 && inPage.exceptions.length === 0,
          inPage.console.slice(-2000) + inPage.exceptions.join("; "));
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
    // Where a frame pixel's centre is on the page, from the frame's place in the canvas.
    const place = await tab.evaluate(`(() => {
        const r = document.getElementById("screen").getBoundingClientRect(), p = Module.vw.placement();
        const k = r.width / document.getElementById("screen").width;
        return { x: r.left + p.x * k, y: r.top + p.y * k, w: p.w * k, h: p.h * k };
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
        const c = document.getElementById("screen"), p = Module.vw.placement();
        const kx = p.w / 320, ky = p.h / 200;
        const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
        const colours = [];
        for (let y = 0; y < 200; ++y)
            for (let x = 0; x < 320; ++x) {
                const i = ((p.y + Math.floor(y * ky + ky / 2)) * c.width + p.x + Math.floor(x * kx + kx / 2)) * 4;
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
        const r = document.getElementById("screen").getBoundingClientRect(), p = Module.vw.placement();
        const k = r.width / document.getElementById("screen").width;
        return { x: r.left + p.x * k, y: r.top + p.y * k, w: p.w * k, h: p.h * k };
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

// The page's audio at another rate than the device's (as a browser that will not run it at
// 48,000 a second): the worklet resamples and the game is heard.
async function resampledAudioCase(browser, server) {
    const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/game.html?args=0&store=memory&audiorate=44100`);
    await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
    await tab.send("Page.bringToFront");
    await tab.evaluate("document.getElementById('screen').focus(), true");
    const space = { key: " ", code: "Space", windowsVirtualKeyCode: 32, nativeVirtualKeyCode: 32 };
    await tab.send("Input.dispatchKeyEvent", { type: "keyDown", ...space });
    await new Promise(r => setTimeout(r, 100));
    await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...space });
    await new Promise(r => setTimeout(r, 700));
    const sound = await tab.evaluate("Module.vw.audioState()");
    check("resampled audio: at 44,100 a second the worklet plays the game's sound, at most 30 ms held",
          sound.state === "running" && sound.rate === 44100 && sound.worklet && sound.heard > 0 &&
          sound.mostHeldMs <= 30, JSON.stringify(sound));
    await tab.close();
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

// F5 with objects placed: the game's page is given the world with its objects as its data
// file (named on the level's third line); the saved data file is the native run's.
async function playTestObjectsCase(browser, server) {
    const lines = [];
    let tick = 10;
    const at = (event) => lines.push(`${tick} ${event}`);
    const mouse = (x, y, b) => at(`mouse ${x} ${y} ${b}`);
    const click = (x, y, after = 30) => { mouse(x, y, 1); tick += 10; mouse(x, y, 0); tick += after; };
    const key = (code, after = 30, ctrl = false) => {
        if (ctrl) at("down 29");
        at(`down ${code}`); tick += 2; at(`up ${code}`);
        if (ctrl) at("up 29");
        tick += after;
    };
    click(280, 8); click(100, 58); click(210, 45, 60);   // Load, VEKTRO00.LEV, OK
    key(25);                                             // P: objects mode
    key(20); click(56, 40); click(88, 88);               // a ship at cell (5, 5)
    key(20); click(120, 40); click(152, 88);             // a turret at cell (9, 5)
    key(63, 60);                                         // F5
    key(31, 60, true);                                   // Ctrl+S
    click(280, 36);                                      // Quit
    const editor = lines.join("\n") + "\n";
    const game = ["100 down 16", "160 up 16"].join("\n") + "\n";
    const name = "editor, F5 plays the objects placed in the game's page";
    fs.writeFileSync(path.join(scratch, "objects-child.script"), game);
    const native = runNative("worldedit", [], editor, { VW_TIME: "10:00:00", VW_CHILD_SCRIPT: path.join(scratch, "objects-child.script") });
    check(`${name}: native run ends with 0`, native.status === 0, native.errors);
    extraFiles.set("/scripts/objects-child.txt", Buffer.from(game));
    const files = ["VEKTRO00.LEV", "VEKTRO00.DAT"];
    const inPage = await runInPage(browser, server, "editor.html", "worldedit", [], editor, { VW_TIME: "10:00:00" }, files,
                                   { childscript: "/scripts/objects-child.txt" });
    check(`${name}: page run ends with 0`, inPage.code === 0, inPage.console.slice(-2000));
    const nativeData = fs.existsSync(path.join(native.dir, "VEKTRO00.DAT")) ? fs.readFileSync(path.join(native.dir, "VEKTRO00.DAT")) : null;
    const pageData = inPage.files["VEKTRO00.DAT"], givenData = inPage.childFiles["VEKTRO00.DAT"];
    check(`${name}: the saved data file is the native one`, nativeData && pageData && Buffer.compare(nativeData, pageData) === 0);
    check(`${name}: the game was given the objects`, givenData && pageData && Buffer.compare(givenData, pageData) === 0 &&
          /ship 5\.5 5\.5 192 Idle 0\r\nship 9\.5 5\.5 192 Turret 0\r\n/.test(givenData.toString("latin1")),
          givenData ? givenData.toString("latin1") : "no data file given");
    const givenLevel = inPage.childFiles["VEKTRO00.LEV"];
    check(`${name}: the game's level names it`, givenLevel && givenLevel.toString("latin1").split("\r\n")[2] === "VEKTRO00.DAT");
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
    // Another tab in front: the game's machine clock stands and no frame is shown until the
    // tab is back, and then both go on from where they were.
    const clock = () => tab.evaluate("[Module._BrowserMachineClockMs(), Module.vw.framesShown(), document.visibilityState]");
    const other = await openPage(browser, "about:blank");
    await other.send("Page.bringToFront");
    await new Promise(r => setTimeout(r, 500));
    const hidden0 = await clock();
    await new Promise(r => setTimeout(r, 2500));
    const hidden1 = await clock();
    await tab.send("Page.bringToFront");
    await other.close();
    await tab.waitFor("document.visibilityState === 'visible'", 10);
    await new Promise(r => setTimeout(r, 1000));
    const back = await clock();
    check("background: the game's clock and frames stand while the tab is hidden, and go on from there when it is back",
          hidden0[2] === "hidden" && hidden1[0] === hidden0[0] && hidden1[1] === hidden0[1] && back[2] === "visible" &&
          back[0] > hidden1[0] + 500 && back[0] < hidden1[0] + 2000 && back[1] > hidden1[1] + 20,
          JSON.stringify({ hidden0, hidden1, back }));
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
    check("real clock: the page's audio goes through an AudioWorklet holding at most 30 ms",
          sound.worklet && sound.mostHeldMs > 0 && sound.mostHeldMs <= 30, JSON.stringify(sound));
    await resampledAudioCase(browser, server);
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
    await endCase(tab, "the game", /frame/i);
    await tab.close();
}

// A program that has ended: the page says so where its screen was, with the console's last
// lines and a button that starts it again, and nothing was thrown to the console; the
// button starts the program anew.
async function endCase(tab, what, lastLine) {
    await new Promise(r => setTimeout(r, 300));
    const end = await tab.evaluate(`(() => {
        const e = document.getElementById("ended"), b = document.getElementById("again").getBoundingClientRect();
        return { shown: !e.hidden && e.getBoundingClientRect().height > 0, what: document.getElementById("ended-what").textContent,
                 lines: document.getElementById("ended-lines").textContent, screen: document.getElementById("screen-holder").offsetHeight,
                 button: { x: b.left + b.width / 2, y: b.top + b.height / 2, inView: b.bottom <= innerHeight && b.width > 0 } };
    })()`);
    check(`end: ${what} ended is said on the page with the console's last lines and a button to start again`,
          end.shown && /has ended \(exit code 0\)/.test(end.what) && lastLine.test(end.lines) && end.screen === 0 &&
          end.button.inView, JSON.stringify(end));
    check(`end: ${what} ended with nothing thrown to the console`, tab.exceptions.length === 0, tab.exceptions.join("; "));
    await shoot(tab, shotsDir, "ended.png");
    const p = { x: end.button.x, y: end.button.y };
    await tab.send("Input.dispatchMouseEvent", { type: "mousePressed", button: "left", buttons: 1, clickCount: 1, ...p });
    await tab.send("Input.dispatchMouseEvent", { type: "mouseReleased", button: "left", buttons: 0, clickCount: 1, ...p });
    let again = false;
    try {
        await tab.waitFor("window.vwStarted && window.vwExitCode === undefined && document.getElementById('ended').hidden", 60);
        again = true;
    } catch (e) { /* reported below */ }
    check(`end: "Start again" starts ${what} anew`, again);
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

// The start page lists the player's levels: the bundled ones, one the player made (its
// picture drawn from its cells, tile sheet and palette), and ones the game would refuse,
// each with the game's reason. A click on a level plays it.
async function levelListCase(browser, server) {
    const base = `http://127.0.0.1:${server.address().port}`;
    const seed = await openPage(browser, base + "/levelgen.html");
    await seed.waitFor("window.vwStarted", 30);
    // Level 5: 3 x 2 cells, tile 1, empty, tile 2 / tile 2, tile 200 (none), tile 1; the
    // player's spelling of the name.
    const levels = {
        "Vektro05.LEV": "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n2 1\r\n   1 255   2\r\n   2 200   1\r\n",
        "VEKTRO07.LEV": "VEKTRO.PAL\r\nNOSUCH.TIL\r\nVK_DATA.DAT\r\n2 1\r\n   1   1   1\r\n   1   1   1\r\n",
        "VEKTRO08.LEV": "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n0 1023\r\n",
        "VEKTRO09.LEV": "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n300 300\r\n",
    };
    for (const [name, text] of Object.entries(levels))
        await seed.evaluate(`Module.FS.writeFile("/player/${name}", ${JSON.stringify(text)}), true`);
    await seed.evaluate(`new Promise(r => Module.FS.syncfs(false, () => r(true)))`);
    await seed.close();

    const start = await openPage(browser, base + "/index.html");
    await start.waitFor("window.vwLevelsListed !== undefined", 30);
    const listed = await start.evaluate(`Array.from(document.querySelectorAll("#level-list li")).map(li => {
        const c = li.querySelector("canvas");
        let pixels = null;
        if (c) {
            const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
            pixels = { width: c.width, height: c.height, data: Array.from(d) };
        }
        return { level: li.dataset.level, text: li.textContent, link: li.querySelector("a") !== null, pixels };
    })`);
    const byLevel = new Map(listed.map(l => [l.level, l]));
    const bundledLevels = fs.readdirSync(path.join(nativeBuild, "run")).map(n => /^VEKTRO(\d\d)\.LEV$/.exec(n))
                            .filter(m => m).map(m => Number(m[1]));
    const expectedLevels = [...new Set([...bundledLevels, 5, 7, 8, 9])].sort((a, b) => a - b).join(" ");
    check("levels: the start page lists each level once, by number", listed.map(l => l.level).join(" ") === expectedLevels,
          listed.map(l => l.level + ": " + l.text).join(" | "));
    const five = byLevel.get("5"), zero = byLevel.get("0");
    check("levels: a level is listed with its number, file and size in cells, as a link",
          zero && /Level 00/.test(zero.text) && /VEKTRO00\.LEV/.test(zero.text) && /48 × 48 cells/.test(zero.text) && zero.link &&
          five && /Level 05/.test(five.text) && /Vektro05\.LEV/.test(five.text) && /3 × 2 cells/.test(five.text) && five.link,
          JSON.stringify([zero && zero.text, five && five.text]));
    check("levels: one naming a missing tile sheet is listed with the game's reason",
          byLevel.get("7") && !byLevel.get("7").link && /Cannot find file: NOSUCH\.TIL/.test(byLevel.get("7").text),
          byLevel.get("7") && byLevel.get("7").text);
    check("levels: too tall and too large maps are listed with the game's reasons",
          byLevel.get("8") && /Map heights greater than 1024 tall are not supported!/.test(byLevel.get("8").text) &&
          byLevel.get("9") && /Maps larger than 65535 cells are not supported!/.test(byLevel.get("9").text),
          [byLevel.get("8"), byLevel.get("9")].map(l => l && l.text).join(" | "));
    // The picture of level 5: each cell k x k pixels, a tile's pixels averaged (colour 0 and
    // empty cells and tiles the sheet lacks are black), as the tile sheet and palette give.
    const sheet = fs.readFileSync(path.join(nativeBuild, "run", "VK_BACK.TIL"));
    const palette = fs.readFileSync(path.join(nativeBuild, "run", "VEKTRO.PAL"));
    const average = tile => [0, 1, 2].map(k => {
        let sum = 0;
        for (let i = 0; i < 256; ++i) { const t = sheet[tile * 256 + i]; if (t !== 0) sum += palette[t * 3 + k] * 255 / 63; }
        return sum / 256;
    });
    const expected = [[1, 255, 2], [2, 200, 1]].map(row => row.map(c => (c === 255 || c === 200 ? [0, 0, 0] : average(c))));
    let pictureOk = false, detail = "no picture";
    if (five && five.pixels && five.pixels.width % 3 === 0 && five.pixels.height * 3 === five.pixels.width * 2) {
        const k = five.pixels.width / 3;
        const worst = [];
        for (let r = 0; r < 2; ++r)
            for (let c = 0; c < 3; ++c) {
                // The mean of the cell's block of pixels against the tile's mean colour.
                const mean = [0, 0, 0];
                for (let y = 0; y < k; ++y)
                    for (let x = 0; x < k; ++x)
                        for (let ch = 0; ch < 3; ++ch) mean[ch] += five.pixels.data[((r * k + y) * five.pixels.width + c * k + x) * 4 + ch] / (k * k);
                worst.push(Math.max(...mean.map((m, ch) => Math.abs(m - expected[r][c][ch]))));
            }
        pictureOk = Math.max(...worst) <= 1.5 && expected[0][0].some(v => v > 8);
        detail = `k ${k}, differences ${worst.map(w => w.toFixed(1)).join(" ")}`;
    } else if (five && five.pixels) {
        detail = `${five.pixels.width} x ${five.pixels.height}`;
    }
    check("levels: the picture of a level is drawn from its cells, tile sheet and palette", pictureOk, detail);
    await shoot(start, shotsDir, "start-levels.png");
    // A click on level 5 with -J ticked: the game starts on it.
    await start.evaluate("document.getElementById('flag-j').checked = true, true");
    const place = await start.evaluate(`(() => { const r = document.querySelector('#level-list li[data-level="5"] a').getBoundingClientRect();
                                                return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    await start.send("Input.dispatchMouseEvent", { type: "mouseMoved", ...place });
    await start.send("Input.dispatchMouseEvent", { type: "mousePressed", button: "left", buttons: 1, clickCount: 1, ...place });
    await start.send("Input.dispatchMouseEvent", { type: "mouseReleased", button: "left", buttons: 0, clickCount: 1, ...place });
    let playing = "";
    try {
        await start.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
        playing = await start.evaluate("location.search + ' ' + document.getElementById('console').textContent");
    } catch (e) { playing = String(e); }
    check("levels: a click on a level plays it with the flags ticked", /args=5(\+|%20)-J/.test(playing) &&
          /level 5\b/i.test(playing), playing.slice(-400));
    await start.close();
    const clean = await openPage(browser, base + "/levelgen.html");
    await clean.waitFor("window.vwStarted", 30);
    for (const name of Object.keys(levels)) await clean.evaluate(`Module.FS.unlink("/player/${name}"), true`);
    await clean.evaluate(`new Promise(r => Module.FS.syncfs(false, () => r(true)))`);
    await clean.close();
}

// The game's page at a desktop's and a phone's sizes: the screen is the largest 4:3 that
// leaves the tools under it in view; the fullscreen button shows the screen alone.
async function layoutCase(browser, server) {
    const base = `http://127.0.0.1:${server.address().port}`;
    const sizes = [{ width: 1024, height: 768, scale: 1, mobile: false }, { width: 1280, height: 1000, scale: 1, mobile: false },
                   { width: 390, height: 844, scale: 3, mobile: true }, { width: 844, height: 390, scale: 3, mobile: true }];
    for (const size of sizes) {
        const name = `${size.width}x${size.height}`;
        const tab = await openPage(browser, base + "/game.html?args=0&store=memory", page =>
            page.send("Emulation.setDeviceMetricsOverride", { width: size.width, height: size.height,
                                                              deviceScaleFactor: size.scale, mobile: size.mobile }));
        await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
        await new Promise(r => setTimeout(r, 500));
        const at = await tab.evaluate(`(() => {
            const box = id => { const r = document.getElementById(id).getBoundingClientRect();
                                return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };
            const main = document.querySelector("main"), s = getComputedStyle(main);
            return { screen: box("screen-holder"), canvas: box("screen"), tools: box("tools"), fullscreen: box("fullscreen"),
                     room: main.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight),
                     viewport: { width: innerWidth, height: innerHeight }, scrollWidth: document.documentElement.scrollWidth };
        })()`);
        const inView = r => r.left >= 0 && r.top >= 0 && r.right <= at.viewport.width + 0.5 && r.bottom <= at.viewport.height + 0.5;
        const ratio = at.screen.width / at.screen.height;
        // The largest: as wide as the page's room, or as tall as leaves the tools in view.
        const largest = at.screen.width >= at.room - 2 || at.tools.bottom >= at.viewport.height - 12;
        check(`layout ${name}: the screen is 4:3, the largest that fits, and it and the tools are in view`,
              Math.abs(ratio - 4 / 3) < 0.01 && largest && inView(at.screen) && inView(at.tools) && inView(at.fullscreen) &&
              at.scrollWidth <= at.viewport.width && at.canvas.width > 0 && at.canvas.right <= at.screen.right + 0.5,
              JSON.stringify(at));
        await shoot(tab, shotsDir, `layout-${name}.png`);
        if (size.width === 1024) {
            const b = at.fullscreen, p = { x: b.left + b.width / 2, y: b.top + b.height / 2 };
            await tab.send("Input.dispatchMouseEvent", { type: "mousePressed", button: "left", buttons: 1, clickCount: 1, ...p });
            await tab.send("Input.dispatchMouseEvent", { type: "mouseReleased", button: "left", buttons: 0, clickCount: 1, ...p });
            let full = "";
            try { full = await tab.waitFor("document.fullscreenElement && document.fullscreenElement.id", 10); } catch (e) { /* below */ }
            check("layout: the fullscreen button shows the screen in fullscreen", full === "screen-holder", String(full));
            await tab.evaluate("document.exitFullscreen().then(() => true, () => true)");
        }
        await tab.close();
    }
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
                                        VW_TIME: "10:00:00", script: "/scripts/" + page + ".captures", pads: "on" });
    const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/${page}?${query}`);
    await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
    await tab.send("Page.bringToFront");
    await tab.evaluate("document.getElementById('screen').focus(), true");
    const place = await tab.evaluate(`(() => {
        const r = document.getElementById("screen").getBoundingClientRect(), p = Module.vw.placement();
        const k = r.width / document.getElementById("screen").width;
        return { x: r.left + p.x * k, y: r.top + p.y * k, w: p.w * k, h: p.h * k };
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

// Keys held across text mode, with the platform's probe (probe.html, built for the tests):
// A held in mode 13h, let go while the probe shows text mode (where the page's keys are
// the input line's), then mode 13h again until Escape. The probe is told that A went up
// when its screen went away, once, and never again: whether the keys came through the
// canvas (which loses the focus as it hides) or through the page around it.
async function textModeCase(browser, server) {
    for (const focus of ["the canvas", "the page"]) {
        const name = `keys across text mode, typed into ${focus}`;
        const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/probe.html?args=modes&store=memory`);
        const shows = text => tab.waitFor(`document.getElementById('console').textContent.includes(${JSON.stringify(text)})`, 60);
        await shows("graphics\n");
        await tab.send("Page.bringToFront");
        const focusIt = () => tab.evaluate(focus === "the canvas" ? "document.getElementById('screen').focus(), true"
                                                                  : "document.getElementById('screen').blur(), true");
        await focusIt();
        const a = { key: "a", code: "KeyA", windowsVirtualKeyCode: 65, nativeVirtualKeyCode: 65 };
        const escape = { key: "Escape", code: "Escape", windowsVirtualKeyCode: 27, nativeVirtualKeyCode: 27 };
        await tab.send("Input.dispatchKeyEvent", { type: "keyDown", ...a });
        await shows("text\n");
        await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...a });
        await shows("graphics again\n");   // the screen shown again takes the focus itself
        await tab.send("Input.dispatchKeyEvent", { type: "keyDown", ...escape });
        await tab.waitFor("window.vwExitCode !== undefined", 30);
        await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...escape });
        const text = await tab.evaluate("document.getElementById('console').textContent");
        await tab.close();
        const keys = [...text.matchAll(/\d+ key ([0-9a-f]{2})/g)].map(m => m[1]);
        check(`${name}: a key held when text mode comes is let go then, once`, keys.join(" ") === "1e 9e 01",
              `keys the probe saw: ${keys.join(" ")}`);
    }
}

// The editor's page keeps the editor's keys from the browser (Ctrl+R and the rest reach the
// editor, and the browser does not reload), and a reload of the page asks first while the
// world has unsaved changes, and not once they are undone. (Chromium never gives a page
// Ctrl+N: the synthetic events at the end show the page would hold it back too.)
async function editorPageKeysCase(browser, server) {
    const name = "editor page keys";
    const tab = await openPage(browser, `http://127.0.0.1:${server.address().port}/editor.html?store=memory`);
    await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
    await tab.send("Page.bringToFront");
    await tab.evaluate(`(() => {
        window.keysSeen = [];   // after the page's own listeners: what was held back
        window.addEventListener("keydown", e => keysSeen.push((e.ctrlKey ? "Ctrl+" : "") + e.code + " " + e.defaultPrevented));
        return true;
    })()`);
    const press = async (k, ctrl = false) => {
        const control = { key: "Control", code: "ControlLeft", windowsVirtualKeyCode: 17, nativeVirtualKeyCode: 17, modifiers: 2 };
        if (ctrl) await tab.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...control });
        await tab.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...k, modifiers: ctrl ? 2 : 0 });
        await pause(80);
        await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...k, modifiers: ctrl ? 2 : 0 });
        if (ctrl) await tab.send("Input.dispatchKeyEvent", { type: "keyUp", ...control, modifiers: 0 });
    };
    const letter = c => ({ key: c.toLowerCase(), code: "Key" + c, windowsVirtualKeyCode: c.charCodeAt(0), nativeVirtualKeyCode: c.charCodeAt(0) });
    const enter = { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
    const digit = d => ({ key: d, code: "Digit" + d, windowsVirtualKeyCode: 48 + Number(d), nativeVirtualKeyCode: 48 + Number(d) });
    const frames = () => tab.evaluate("Module.vw.framesShown()");
    const drawn = async before => {
        try { await tab.waitFor(`Module.vw.framesShown() > ${before}`, 30); } catch (e) {
            throw new Error(e.message + "; keys seen: " + await tab.evaluate("keysSeen.join(', ')") + "; title " + await tab.evaluate("document.title"));
        }
    };
    const beforeUnloadHeld = () => tab.evaluate(`(() => {
        const e = new Event("beforeunload", { cancelable: true });
        window.dispatchEvent(e);
        return e.defaultPrevented;
    })()`);
    check(`${name}: nothing to lose before a world is made: leaving does not ask`, !(await beforeUnloadHeld()));

    // Load, the first row (VEKTRO00.LEV), OK, with the page's mouse.
    const place = await tab.evaluate(`(() => {
        const r = document.getElementById("screen").getBoundingClientRect(), p = Module.vw.placement();
        const k = r.width / document.getElementById("screen").width;
        return { x: r.left + p.x * k, y: r.top + p.y * k, w: p.w * k, h: p.h * k };
    })()`);
    const click = async (fx, fy) => {
        const p = { x: place.x + (fx + 0.5) * place.w / 320, y: place.y + (fy + 0.5) * place.h / 200 };
        await tab.send("Input.dispatchMouseEvent", { type: "mouseMoved", ...p });
        await pause(150);
        await tab.send("Input.dispatchMouseEvent", { type: "mousePressed", button: "left", buttons: 1, clickCount: 1, ...p });
        await pause(150);
        await tab.send("Input.dispatchMouseEvent", { type: "mouseReleased", button: "left", buttons: 0, clickCount: 1, ...p });
        await pause(400);
    };
    await click(280, 8);
    await click(100, 58);
    await click(210, 45);
    await tab.waitFor("document.title.includes('VEKTRO00.LEV')", 30);
    const before = await frames();
    await press(letter("R"), true);           // the resize box: 20 columns
    await drawn(before);
    await press(digit("2"));
    await press(digit("0"));
    await press(enter);
    await tab.waitFor("/ \\*( |$)/.test(document.title)", 30);
    const seen = await tab.evaluate("keysSeen.join(', ')");
    check(`${name}: Ctrl+R reaches the editor, held back from the browser`,
          seen.includes("Ctrl+KeyR true") && await tab.evaluate("window.vwExitCode === undefined"),
          seen + " / title " + await tab.evaluate("document.title"));
    check(`${name}: one page, not reloaded`, await tab.evaluate("window.keysSeen !== undefined"));
    check(`${name}: with unsaved changes leaving is held`, await beforeUnloadHeld());

    // A real reload asks; told to stay, the page and the editor stay as they were.
    const dialog = new Promise(resolve => browser.listeners.push(m => {
        if (m.method === "Page.javascriptDialogOpening" && m.params.type === "beforeunload") resolve(true);
    }));
    const title = await tab.evaluate("document.title");
    const reload = tab.send("Page.reload", {});
    const asked = await Promise.race([dialog, pause(20000).then(() => false)]);
    if (asked) await tab.send("Page.handleJavaScriptDialog", { accept: false });
    await reload.catch(() => {});
    check(`${name}: a reload asks first, and staying keeps the editor`,
          asked && await tab.evaluate(`window.keysSeen !== undefined && document.title === ${JSON.stringify(title)}`),
          asked ? "the page was reloaded" : "no beforeunload dialog");

    // Undone, the world is as it was made: nothing to lose.
    await press(letter("Z"), true);
    await tab.waitFor("!/ \\*( |$)/.test(document.title)", 30);
    check(`${name}: with the change undone leaving does not ask`, !(await beforeUnloadHeld()));

    // Every key the editor binds is held back from the browser; a text field keeps its own.
    const held = await tab.evaluate(`(() => {
        const keys = [["KeyR", true], ["KeyN", true], ["KeyS", true], ["KeyO", true], ["KeyZ", true], ["KeyY", true],
                      ["F1", false], ["F5", false], ["Tab", false]];
        const result = keys.map(([code, ctrlKey]) => {
            const e = new KeyboardEvent("keydown", { code, ctrlKey, cancelable: true, bubbles: true });
            window.dispatchEvent(e);
            return (ctrlKey ? "Ctrl+" : "") + code + (e.defaultPrevented ? "" : " not held");
        });
        const line = document.getElementById("line");
        const typed = new KeyboardEvent("keydown", { code: "KeyZ", ctrlKey: true, cancelable: true, bubbles: true });
        line.dispatchEvent(typed);
        result.push("the input line's Ctrl+Z" + (typed.defaultPrevented ? " held" : ""));
        const other = new KeyboardEvent("keydown", { code: "KeyW", ctrlKey: true, cancelable: true, bubbles: true });
        window.dispatchEvent(other);
        result.push("Ctrl+W" + (other.defaultPrevented ? " held" : ""));
        return result.join(", ");
    })()`);
    check(`${name}: every key the editor binds is the editor's, a text field's and others are the browser's`,
          !held.includes(" held") && !held.includes("not held"), held);
    await tab.close();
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
    if (want("playTestObjects")) await playTestObjectsCase(browser, server);
    if (want("realClock")) await realClockCase(browser, server);
    if (want("gameRecord")) await gameRecordCase(browser, server);
    if (want("editorRecord")) await editorRecordCase(browser, server);
    if (want("textMode")) await textModeCase(browser, server);
    if (want("realClockEditor")) await realClockEditorCase(browser, server, editorDir);
    if (want("realClockPlayTest")) await realClockPlayTestCase(browser, server);
    if (want("levelgen")) await levelgenCase(browser, server);
    if (want("bundledUpdate")) await bundledUpdateCase(browser, server);
    if (want("levelList")) await levelListCase(browser, server);
    if (want("layout")) await layoutCase(browser, server);
    if (want("editorPageKeys")) await editorPageKeysCase(browser, server);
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
