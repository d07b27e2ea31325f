// tests/web/measure.mjs -- what the page costs, measured as scripts/measure-window.sh
// measures the window: the processor time of the whole browser (every Chromium process,
// read from /proc) as a share of one core over a fixed time, and the frames the page
// showed meanwhile. Runs: the game at rest on level 0 (landed, no key pressed), the same
// page in a tab in the background, the floor (a page showing the game's picture, still,
// and put anew every display frame), the editor at rest, and an empty tab. With
// MEASURE_THREADS=1 each run also lists the threads that took the time (by Chromium's
// process type and thread name: the page's main thread, its compositor, the display
// compositor of the GPU process, the browser's pad polling, ...).
//
//   node tests/web/measure.mjs SITE_DIR [SECONDS]
import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";

import { extraFiles, openPage, serve, startBrowser } from "./chromium.mjs";

const siteDir = path.resolve(process.argv[2] || "build-web/site");
const seconds = Number(process.argv[3] || process.env.MEASURE_SECONDS || 20);
const settle = 3;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vw-measure-"));
const hz = 100;   // the kernel's clock ticks per second in /proc/PID/stat (USER_HZ)

// The processor time (clock ticks) of a process and all its descendants, in all and by
// thread: "process type / thread name" (Chromium names both: --type=renderer, gpu-process,
// utility, or the browser itself; CrRendererMain, Compositor, VizCompositorThread, ...).
function treeTicks(root) {
    const parent = new Map(), ticks = new Map();
    for (const name of fs.readdirSync("/proc")) {
        if (!/^\d+$/.test(name)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
            const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
            parent.set(Number(name), Number(fields[1]));
            ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
        } catch (e) { /* gone meanwhile */ }
    }
    let total = 0;
    const threads = new Map();
    for (const [pid, t] of ticks) {
        let ours = false;
        for (let p = pid; p > 1 && !ours; p = parent.get(p) || 0) ours = p === root;
        if (!ours) continue;
        total += t;
        let type = "browser";
        try {
            const found = /--type=([^\0 ]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"));
            if (found) type = found[1];
        } catch (e) { /* gone meanwhile */ }
        let tasks = [];
        try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch (e) { /* gone meanwhile */ }
        for (const tid of tasks) {
            try {
                const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
                const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
                const key = type + " / " + stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")).replace(/[:\d]+$/, "");
                threads.set(key, (threads.get(key) || 0) + Number(fields[11]) + Number(fields[12]));
            } catch (e) { /* gone meanwhile */ }
        }
    }
    return { total, threads };
}

// With MEASURE_THREADS=1, the threads that took at least 1 % of a core over a run.
function printThreads(before, after) {
    if (process.env.MEASURE_THREADS !== "1") return;
    const rows = [];
    for (const [key, t] of after.threads) {
        const share = (t - (before.threads.get(key) || 0)) / hz / seconds * 100;
        if (share >= 1) rows.push([key, share]);
    }
    rows.sort((a, b) => b[1] - a[1]);
    for (const [key, share] of rows) console.log(`    ${key.padEnd(50)} ${share.toFixed(1).padStart(6)} %`);
}

const sleep = s => new Promise(r => setTimeout(r, s * 1000));

async function measure(browser, label, tab, inBackground) {
    await sleep(settle);
    if (inBackground) {
        const other = await openPage(browser, "about:blank");
        // Another tab in front: the game's tab is hidden, as the browser sees it.
        await other.send("Page.bringToFront");
        await sleep(1);
    }
    const visibility = await tab.evaluate("document.visibilityState");
    const frames0 = await tab.evaluate("Module.vw.framesShown()");
    const cpu0 = treeTicks(browser.child.pid);
    await sleep(seconds);
    const cpu1 = treeTicks(browser.child.pid);
    const frames1 = await tab.evaluate("Module.vw.framesShown()");
    const share = ((cpu1.total - cpu0.total) / hz / seconds * 100).toFixed(1);
    const fps = ((frames1 - frames0) / seconds).toFixed(1);
    console.log(`${label.padEnd(34)} ${String(share).padStart(8)} % ${String(fps).padStart(10)}   (${visibility})`);
    printThreads(cpu0, cpu1);
}

const server = await serve(siteDir);
const browser = startBrowser(scratch);
const base = `http://127.0.0.1:${server.address().port}`;
console.log(`${"run".padEnd(34)} ${"browser".padStart(8)}   ${"frames/s".padStart(10)}`);
console.log(`${"".padEnd(34)} ${"(% core)".padStart(8)}`);
let tab = await openPage(browser, base + "/game.html?args=0&store=memory" + (process.env.MEASURE_QUERY || ""));
await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
await measure(browser, "VEKTRO at rest, level 0", tab, false);
// The game's picture as its page shows it, and where, for the floor below.
const shown = await tab.evaluate(`(() => {
    const c = document.getElementById("screen"), r = c.getBoundingClientRect();
    return { png: c.toDataURL("image/png"), left: r.left, top: r.top, width: r.width, height: r.height };
})()`);
await measure(browser, "VEKTRO at rest, tab in background", tab, true);
await tab.close();
// The floor: a page that shows one unchanging picture of the game's size and place, and
// the same picture put anew at every display frame (what showing a whole new frame 60
// times a second costs the browser, whatever draws it).
extraFiles.set("/floor.png", Buffer.from(shown.png.replace(/^data:image\/png;base64,/, ""), "base64"));
extraFiles.set("/floor.html", Buffer.from(`<!DOCTYPE html><html><body style="margin:0;background:#101018">
<canvas id="c" style="position:absolute;left:${shown.left}px;top:${shown.top}px;width:${shown.width}px;height:${shown.height}px"></canvas>
<script>
const c = document.getElementById("c"), ratio = devicePixelRatio || 1;
c.width = Math.round(${shown.width} * ratio);
c.height = Math.round(${shown.height} * ratio);
const context = c.getContext("2d", { alpha: false });
let frames = 0;
window.Module = { vw: { framesShown: () => frames } };
const picture = new Image();
picture.onload = () => {
    context.drawImage(picture, 0, 0, c.width, c.height);
    frames = 1;
    if (!location.search.includes("every")) return;
    const pixels = context.getImageData(0, 0, c.width, c.height);
    const step = () => { context.putImageData(pixels, 0, 0); ++frames; requestAnimationFrame(step); };
    requestAnimationFrame(step);
};
picture.src = "floor.png";
</script></body></html>`));
for (const [label, query] of [["floor: one still picture", ""], ["floor: it put anew every frame", "?every"]]) {
    tab = await openPage(browser, base + "/floor.html" + query);
    await tab.waitFor("Module.vw.framesShown() > 0", 30);
    await measure(browser, label, tab, false);
    await tab.close();
}
tab = await openPage(browser, base + "/editor.html?store=memory");
await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
await measure(browser, "worldedit at rest", tab, false);
await tab.close();
const blank = await openPage(browser, "about:blank");
await measure(browser, "an empty tab (the browser alone)", { evaluate: async e => (e.includes("visibility") ? "visible" : 0) }, false);
await blank.close();
const exited = new Promise(resolve => browser.child.once("exit", resolve));
browser.child.kill();
await exited;
server.close();
// Chromium's helper processes may still be leaving the profile.
try { fs.rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }); } catch (e) { /* left in the temporary directory */ }
process.exit(0);
