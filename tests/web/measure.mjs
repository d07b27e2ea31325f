// tests/web/measure.mjs -- what the page costs, measured as scripts/measure-window.sh
// measures the window: the processor time of the whole browser (every Chromium process,
// read from /proc) as a share of one core over a fixed time, and the frames the page
// showed meanwhile. Runs: the game at rest on level 0 (landed, no key pressed), the same
// page in a tab in the background, and the editor at rest.
//
//   node tests/web/measure.mjs SITE_DIR [SECONDS]
import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";

import { openPage, serve, startBrowser } from "./chromium.mjs";

const siteDir = path.resolve(process.argv[2] || "build-web/site");
const seconds = Number(process.argv[3] || process.env.MEASURE_SECONDS || 20);
const settle = 3;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vw-measure-"));
const hz = 100;   // the kernel's clock ticks per second in /proc/PID/stat (USER_HZ)

// The processor time (clock ticks) of a process and all its descendants.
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
    for (const [pid, t] of ticks) {
        for (let p = pid; p > 1; p = parent.get(p) || 0) {
            if (p === root) { total += t; break; }
        }
    }
    return total;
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
    const share = ((cpu1 - cpu0) / hz / seconds * 100).toFixed(1);
    const fps = ((frames1 - frames0) / seconds).toFixed(1);
    console.log(`${label.padEnd(34)} ${String(share).padStart(8)} % ${String(fps).padStart(10)}   (${visibility})`);
}

const server = await serve(siteDir);
const browser = startBrowser(scratch);
const base = `http://127.0.0.1:${server.address().port}`;
console.log(`${"run".padEnd(34)} ${"browser".padStart(8)}   ${"frames/s".padStart(10)}`);
console.log(`${"".padEnd(34)} ${"(% core)".padStart(8)}`);
let tab = await openPage(browser, base + "/game.html?args=0&store=memory" + (process.env.MEASURE_QUERY || ""));
await tab.waitFor("window.Module && Module.vw && Module.vw.framesShown() > 0", 60);
await measure(browser, "VEKTRO at rest, level 0", tab, false);
await measure(browser, "VEKTRO at rest, tab in background", tab, true);
await tab.close();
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
