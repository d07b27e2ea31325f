// tests/web/chromium.mjs -- Debian's Chromium, headless, driven over the DevTools pipe it
// offers with --remote-debugging-pipe (messages of JSON ended by a NUL byte on file
// descriptors 3 and 4), and a static server for the site: what the browser tests and the
// measurement share.
import { spawn } from "node:child_process";
import * as fs from "node:fs";
import * as http from "node:http";
import * as path from "node:path";

//-----------------------------------------------------------------------------
// A static server for the site and the scripts
//-----------------------------------------------------------------------------
const types = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm", ".json": "application/json" };
export const extraFiles = new Map();   // URL path -> bytes (the scripts)

export function serve(siteDir) {
    const server = http.createServer((request, response) => {
        const urlPath = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
        let bytes = extraFiles.get(urlPath);
        if (!bytes) {
            const file = path.join(siteDir, path.normalize(urlPath).replace(/^(\.\.[/\\])+/, ""));
            try { bytes = fs.readFileSync(file); } catch (e) { response.writeHead(404); response.end(); return; }
        }
        response.writeHead(200, { "Content-Type": types[path.extname(urlPath)] || "application/octet-stream" });
        response.end(bytes);
    });
    return new Promise(resolve => server.listen(0, "127.0.0.1", () => resolve(server)));
}

//-----------------------------------------------------------------------------
// Chromium over its DevTools pipe
//-----------------------------------------------------------------------------
export function startBrowser(scratch) {
    const flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", "--remote-debugging-pipe", "--disable-dev-shm-usage",
                   "--user-data-dir=" + fs.mkdtempSync(path.join(scratch, "profile-")), "--window-size=1024,900",
                   "about:blank"];
    if (typeof process.getuid === "function" && process.getuid() === 0) flags.push("--no-sandbox");
    const child = spawn("chromium", flags, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    let stderr = "";
    child.stderr.on("data", d => { stderr += d; if (stderr.length > 20000) stderr = stderr.slice(-10000); });
    const pending = new Map();
    const listeners = [];
    let nextId = 1;
    let buffered = Buffer.alloc(0);
    child.stdio[4].on("data", chunk => {
        buffered = Buffer.concat([buffered, chunk]);
        for (let end = buffered.indexOf(0); end >= 0; end = buffered.indexOf(0)) {
            const message = JSON.parse(buffered.subarray(0, end).toString("utf8"));
            buffered = buffered.subarray(end + 1);
            if (message.id && pending.has(message.id)) {
                const { resolve, reject } = pending.get(message.id);
                pending.delete(message.id);
                if (message.error) reject(new Error(JSON.stringify(message.error))); else resolve(message.result);
            } else {
                for (const l of listeners) l(message);
            }
        }
    });
    let ended = null;
    child.on("exit", code => {
        ended = new Error("chromium ended (" + code + "): " + stderr.slice(-2000));
        for (const { reject } of pending.values()) reject(ended);
        pending.clear();
    });
    child.on("error", error => { ended = error; });
    child.stdio[3].on("error", () => {});   // the end is reported through "exit"
    const send = (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
        if (ended) { reject(ended); return; }
        const id = nextId++;
        pending.set(id, { resolve, reject });
        const message = { id, method, params };
        if (sessionId) message.sessionId = sessionId;
        child.stdio[3].write(JSON.stringify(message) + "\0");
    });
    return { child, send, listeners, stderr: () => stderr };
}

// A page of its own: sends commands to it and evaluates expressions in it, and keeps what
// its scripts threw that nothing caught (exceptions: the texts the console shows). setup,
// when given, is awaited with the page before it goes to the address (a viewport size).
export async function openPage(browser, url, setup = null) {
    const { targetId } = await browser.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await browser.send("Target.attachToTarget", { targetId, flatten: true });
    const exceptions = [];
    browser.listeners.push(message => {
        if (message.sessionId !== sessionId || message.method !== "Runtime.exceptionThrown") return;
        const d = message.params.exceptionDetails;
        exceptions.push(d.text + " " + (d.exception ? d.exception.description || d.exception.className || "" : ""));
    });
    const page = {
        targetId,
        exceptions,
        send: (method, params) => browser.send(method, params, sessionId),
        async evaluate(expression) {
            const r = await page.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
            if (r.exceptionDetails) throw new Error(expression + ": " + JSON.stringify(r.exceptionDetails));
            return r.result.value;
        },
        async waitFor(expression, seconds) {
            const end = Date.now() + seconds * 1000;
            for (;;) {
                const value = await page.evaluate(expression);
                if (value) return value;
                if (Date.now() > end) throw new Error("timed out waiting for " + expression);
                await new Promise(r => setTimeout(r, 100));
            }
        },
        close: () => browser.send("Target.closeTarget", { targetId }),
    };
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    if (setup) await setup(page);
    await page.send("Page.navigate", { url });
    return page;
}

export async function screenshot(page, shotsDir, name) {
    if (!shotsDir) return;
    fs.mkdirSync(shotsDir, { recursive: true });
    const { data } = await page.send("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(path.join(shotsDir, name), Buffer.from(data, "base64"));
}

