// web/vw.js -- the page around one program: its files, its console, its screen.
//
// A program page sets VW_PROGRAM and loads this script, then the program's own script
// (made by emscripten). Before the program starts:
//   - the bundled files (bundled/, listed in bundled/files.json) are fetched into /bundled;
//   - the player's directory /player lives in the browser's IndexedDB (IDBFS) and is filled
//     and updated from /bundled by the rules of the installed commands: missing files are
//     copied in, a file the player never changed is replaced by a changed bundled one, a
//     file the player changed stays and the new version goes beside it as NAME.new; the
//     manifest .bundled-files keeps the SHA-256 of the bundled version each copy came from;
//   - the program starts in /player, so keys and levels survive a reload.
// Files the program writes there are written back to IndexedDB soon after.
//
// Query parameters: args=... (the program's command line, split at blanks); VW_*=... (the
// platform's settings, as environment variables; VW_SCALE also from the page's choice);
// pads=on|off (game pads asked for or not, over the page's choice); script=URL (fetched to
// /tmp/vw-script and given as VW_SCRIPT); childscript=URL (the same
// for VW_CHILD_SCRIPT, the script of a program this one starts); store=memory (a player's
// directory that is not kept, for tests); audiorate=N (the page's audio context at N frames
// a second, as a browser that will not run it at the device's rate would: the worklet then
// resamples, for tests); child=1 (the page is a program started by the
// page around it, as the editor's F5 starts the game: its files are the ones the parent
// gives, nothing of them is kept, and its end is told to the parent).
//
// A program starts another (Module.vw.startChild) in a frame that takes the screen's
// place until that one ends; the page says what is going on.
//
// The program reaches the page through Module.vw (platform/browser/machine.cpp): present,
// screenShown, toggleFullscreen, outputWidth, outputHeight, cssToOutput, inputWaiting,
// padsWanted (platform/browser/gamepads.cpp), and for the sound device audioOpen and
// audioClose (platform/browser/audio.cpp). The tests read framesShown and placement.
"use strict";

var Module = (function () {
    const program = window.VW_PROGRAM;
    const query = new URLSearchParams(location.search);
    const $ = id => document.getElementById(id);
    const canvas = $("screen");
    const holder = $("screen-holder");
    const consoleView = $("console");
    const lineInput = $("line");
    const status = $("status");
    const PlayerDir = "/player";
    const BundledDir = "/bundled";
    const screenScale = (query.get("VW_SCALE") || localStorage.getItem("vw-scale") || "aspect").toLowerCase();
    // Game pads: a browser asked for them once watches them from then on, at a cost to a
    // page at rest (a tenth of the game's), so the page asks only once the player has
    // ticked "Game pads" (each program's choice kept; pads=on or pads=off in the query
    // overrides it).
    const padsKey = "vw-pads-" + program;
    let padsWanted = (query.get("pads") || localStorage.getItem(padsKey) || "off") === "on";

    //-------------------------------------------------------------------------
    // Console: standard output and error into the page, the input line as standard input
    //-------------------------------------------------------------------------
    const decoder = new TextDecoder("utf-8");
    let pendingBytes = [];
    let flushQueued = false;
    let lastWasCr = false;
    const inputBytes = [];

    function flushConsole() {
        flushQueued = false;
        if (pendingBytes.length === 0) return;
        const text = decoder.decode(new Uint8Array(pendingBytes), { stream: true });
        pendingBytes = [];
        consoleView.textContent += text;
        if (consoleView.textContent.length > 200000)
            consoleView.textContent = consoleView.textContent.slice(-100000);
        consoleView.scrollTop = consoleView.scrollHeight;
    }

    function consoleByte(code) {
        if (code === null || code === undefined) return;
        code &= 0xFF;
        // DOS ends lines with CR LF; the page shows a line end once.
        if (code === 13) { lastWasCr = true; return; }
        if (lastWasCr && code !== 10) pendingBytes.push(10);
        lastWasCr = false;
        pendingBytes.push(code);
        if (!flushQueued) { flushQueued = true; setTimeout(flushConsole, 0); }
    }

    // The page's own messages, beside the program's console.
    function say(text) {
        const note = document.createElement("p");
        note.textContent = text;
        $("notes").appendChild(note);
    }

    function enterLine() {
        const line = lineInput.value;
        lineInput.value = "";
        // A terminal echoes what was typed.
        flushConsole();
        consoleView.textContent += line + "\n";
        consoleView.scrollTop = consoleView.scrollHeight;
        for (const b of new TextEncoder().encode(line + "\n")) inputBytes.push(b);
    }

    //-------------------------------------------------------------------------
    // Screen
    //-------------------------------------------------------------------------
    // The canvas covers the screen (the holder) in its real pixels, and the browser machine
    // scales the frame into it: the browser scales nothing. Desynchronized, a changed canvas
    // goes to the display without the page's own drawing of a frame.
    const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
    let picture = null;          // ImageData over the machine's pixels in the program's memory
    let framesShown = 0;
    let framePlace = { x: 0, y: 0, w: 0, h: 0 };   // where the frame is in the canvas

    // The screen's size on the page (the holder) in real pixels: the canvas's size, in
    // which PlaceFrame puts the frame.
    let outputW = 1, outputH = 1;
    function fitOutput() {
        const ratio = window.devicePixelRatio || 1;
        const w = Math.max(1, Math.round(holder.clientWidth * ratio));
        const h = Math.max(1, Math.round(holder.clientHeight * ratio));
        if (outputW === w && outputH === h) return false;
        outputW = w;
        outputH = h;
        return true;
    }

    function redrawWanted() {
        if (fitOutput() && Module._BrowserRedrawWanted) Module._BrowserRedrawWanted();
    }

    // The largest screen of the chosen scaling that fits beside the page's other parts:
    // the whole width of the page, and its height less the header and the tools under the
    // screen, so that the tools stay in view. 4:3 for the 4:3 modes; for whole multiples
    // the largest multiple of 320 x 200 that fits, in real pixels.
    let fittedFor = "";
    function fitScreen() {
        if (document.fullscreenElement === holder) return;
        const ratio = window.devicePixelRatio || 1;
        const main = holder.parentElement;
        const style = getComputedStyle(main);
        const width = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        const tools = $("tools");
        const top = main.getBoundingClientRect().top + window.scrollY + parseFloat(style.paddingTop);   // the screen comes first
        const height = window.innerHeight - top - (tools ? tools.offsetHeight : 0) - parseFloat(style.paddingBottom);
        let w, h;
        if (screenScale === "integer") {
            const k = Math.max(1, Math.floor(Math.min(width * ratio / 320, height * ratio / 200)));
            w = 320 * k / ratio;
            h = 200 * k / ratio;
        } else {
            w = Math.max(160, Math.min(width, height * 4 / 3));
            w = Math.floor(w * ratio / 4) * 4 / ratio;   // whole real pixels, 4:3 exactly
            h = w * 3 / 4;
        }
        const fitted = w + "x" + h;
        if (fitted === fittedFor) return;
        fittedFor = fitted;
        holder.style.setProperty("--screen-width", w + "px");
        holder.style.setProperty("--screen-height", h + "px");
    }

    // The canvas at width x height real pixels over the whole screen; true when that
    // changed it (which clears it).
    function sizeCanvas(width, height) {
        if (canvas.width === width && canvas.height === height) return false;
        const ratio = window.devicePixelRatio || 1;
        canvas.width = width;
        canvas.height = height;
        canvas.style.left = "0px";
        canvas.style.top = "0px";
        canvas.style.width = width / ratio + "px";
        canvas.style.height = height / ratio + "px";
        canvas.style.imageRendering = "pixelated";
        return true;
    }

    //-------------------------------------------------------------------------
    // Sound: the device's mix fed to an AudioWorklet on the browser's audio thread
    //-------------------------------------------------------------------------
    // The worklet keeps a small queue of the mix (AudioQueued frames, 16 ms at 48,000 a
    // second; never more than AudioMostQueued, 30 ms) and asks for more on its port as it
    // plays it; the page answers from the program's own thread, whenever the program gives
    // it back to the browser (every wait and every frame), with the frames the device mixes
    // for it (BrowserAudioPull). The context runs at the device's 48,000 a second where the
    // browser takes that rate (it then resamples to the hardware itself); where it does
    // not, the worklet resamples with a windowed-sinc filter (16 taps a side, Kaiser).
    let audio = null;             // the AudioContext, while the device is open
    let audioNode = null;         // its worklet node, once the module has loaded
    const AudioQueued = 768;      // frames the worklet keeps ready (16 ms at 48,000)
    const AudioMostQueued = 1440; // frames it ever holds (30 ms)
    let audioPulls = 0;           // requests answered, for the tests
    let audioHeard = 0;           // and of them, answers that were not silent
    let audioMostHeld = 0;        // the most frames the worklet reported holding
    let audioRate = 48000;        // the device's rate

    // The worklet's source: a queue of 16-bit stereo frames at the device's rate, played
    // out at the context's rate.
    const AudioWorkletSource = `
class VwFeed extends AudioWorkletProcessor {
    constructor(options) {
        super();
        const o = options.processorOptions;
        this.ratio = o.rate / sampleRate;          // device frames a context frame
        this.queued = o.queued;
        this.most = o.most;
        this.left = new Float32Array(o.most + 64);
        this.right = new Float32Array(o.most + 64);
        this.count = 0;                            // frames held, from index 0
        this.place = 0;                            // the next frame's place in them (resampling)
        this.asked = 0;                            // frames asked for and not yet come
        this.started = false;
        // The kernel of the resampler: 16 zero crossings a side at the lower rate,
        // 64 steps a sample.
        this.taps = 16;
        this.kernel = new Float32Array(this.taps * 64 + 2);
        const i0 = x => { let s = 1, t = 1; for (let k = 1; k < 40; ++k) { t *= (x / (2 * k)) ** 2; s += t; } return s; };
        const beta = 7, norm = i0(beta);
        for (let i = 0; i <= this.taps * 64; ++i) {
            const x = i / 64, r = x / this.taps;
            const sinc = i === 0 ? 1 : Math.sin(Math.PI * 2 * 0.45 * x) / (Math.PI * 2 * 0.45 * x);
            this.kernel[i] = 2 * 0.45 * sinc * i0(beta * Math.sqrt(Math.max(0, 1 - r * r))) / norm;
        }
        this.port.onmessage = e => this.take(e.data);
        this.ask();
    }
    take(block) {
        const n = block.length / 2;
        this.asked = Math.max(0, this.asked - n);
        const room = this.left.length - this.count;
        const k = Math.min(n, room);
        for (let i = 0; i < k; ++i) {
            this.left[this.count + i] = block[2 * i] / 32768;
            this.right[this.count + i] = block[2 * i + 1] / 32768;
        }
        this.count += k;
        this.started = true;
    }
    ask() {
        const want = this.queued - this.count - this.asked;
        if (want >= 128) {
            const n = Math.min(want, this.most - this.count - this.asked);
            if (n > 0) {
                this.asked += n;
                this.port.postMessage({ frames: n, held: this.count });
            }
        }
    }
    drop(n) {
        this.left.copyWithin(0, n, this.count);
        this.right.copyWithin(0, n, this.count);
        this.count -= n;
    }
    process(inputs, outputs) {
        const out = outputs[0], l = out[0], r = out[1] || out[0];
        if (this.ratio === 1) {
            const n = Math.min(l.length, this.count);
            for (let i = 0; i < n; ++i) { l[i] = this.left[i]; r[i] = this.right[i]; }
            for (let i = n; i < l.length; ++i) { l[i] = 0; r[i] = 0; }
            this.drop(n);
        } else {
            // Each output frame from the frames around its place, weighted by the kernel
            // (scaled to the lower of the two rates).
            const scale = Math.min(1, 1 / this.ratio), reach = Math.ceil(this.taps / scale);
            for (let i = 0; i < l.length; ++i) {
                const at = this.place;
                const n = Math.floor(at);
                if (n + reach + 1 >= this.count) { l[i] = 0; r[i] = 0; continue; }
                let sl = 0, sr = 0, w = 0;
                for (let j = Math.max(0, n - reach); j <= n + reach + 1; ++j) {
                    const x = Math.abs(j - at) * scale * 64, k = Math.floor(x);
                    if (k >= this.taps * 64) continue;
                    const c = this.kernel[k] + (this.kernel[k + 1] - this.kernel[k]) * (x - k);
                    sl += c * this.left[j];
                    sr += c * this.right[j];
                    w += c;
                }
                l[i] = w > 0 ? sl / w : 0;
                r[i] = w > 0 ? sr / w : 0;
                this.place += this.ratio;
            }
            // Keep what the next frames still reach back to.
            const keep = Math.max(0, Math.floor(this.place) - reach - 1);
            if (keep > 0) { this.drop(keep); this.place -= keep; }
        }
        this.ask();
        return true;
    }
}
registerProcessor("vw-feed", VwFeed);
`;

    function audioOpen(rate) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return false;
        audioRate = rate;
        const forced = Number(query.get("audiorate")) || 0;
        try {
            if (forced) throw new Error("the page's audio rate is set");
            audio = new Context({ sampleRate: rate, latencyHint: "interactive" });
        } catch (e) {
            try {
                audio = new Context(forced ? { sampleRate: forced, latencyHint: "interactive" } : { latencyHint: "interactive" });
            } catch (e2) { audio = null; return false; }
        }
        if (!audio.audioWorklet) { audio.close().catch(() => {}); audio = null; return false; }
        const context = audio;
        const url = URL.createObjectURL(new Blob([AudioWorkletSource], { type: "application/javascript" }));
        context.audioWorklet.addModule(url).then(() => {
            URL.revokeObjectURL(url);
            if (audio !== context) return;   // closed meanwhile
            audioNode = new AudioWorkletNode(context, "vw-feed", {
                numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
                processorOptions: { rate: rate, queued: Math.round(AudioQueued * rate / 48000),
                                    most: Math.round(AudioMostQueued * rate / 48000) } });
            audioNode.port.onmessage = e => {
                if (!audioNode) return;
                audioMostHeld = Math.max(audioMostHeld, e.data.held + e.data.frames);
                const frames = e.data.frames;
                const at = Module._BrowserAudioPull(frames) >> 1;
                ++audioPulls;
                const block = Module.HEAP16.slice(at, at + frames * 2);
                let heard = false;
                for (let i = 0; i < block.length && !heard; ++i) heard = block[i] !== 0;
                if (heard) ++audioHeard;
                audioNode.port.postMessage(block, [block.buffer]);
            };
            audioNode.connect(context.destination);
        }).catch(() => { URL.revokeObjectURL(url); });
        return true;
    }

    function audioClose() {
        if (audioNode) { audioNode.port.onmessage = null; audioNode.disconnect(); }
        if (audio) audio.close().catch(() => {});
        audioNode = null;
        audio = null;
    }

    // Browsers start a page's audio only after a key or a click.
    function resumeAudio() {
        if (audio && audio.state === "suspended") audio.resume().catch(() => {});
    }

    const vw = {
        audioOpen: audioOpen,
        audioClose: audioClose,
        audioState() {
            return { state: audio ? audio.state : "none", pulls: audioPulls, heard: audioHeard,
                     worklet: audioNode !== null, rate: audio ? audio.sampleRate : 0,
                     mostHeldMs: audioMostHeld * 1000 / audioRate };
        },
        // A shown frame: the canvas's pixels (width x height RGBA bytes at `at` in the
        // program's memory heap), of which the rectangle (left, top) .. (right, bottom)
        // changed; the frame's place.
        present(heap, at, width, height, left, top, right, bottom, x, y, w, h) {
            if (sizeCanvas(width, height)) {
                left = top = 0;
                right = width;
                bottom = height;
            }
            if (!picture || picture.data.buffer !== heap.buffer || picture.data.byteOffset !== at ||
                picture.width !== width || picture.height !== height)
                picture = new ImageData(new Uint8ClampedArray(heap.buffer, at, width * height * 4), width, height);
            if (right > left && bottom > top) context.putImageData(picture, 0, 0, left, top, right - left, bottom - top);
            framePlace = { x, y, w, h };
            ++framesShown;
        },
        placement() { return framePlace; },
        padsWanted() { return padsWanted; },
        screenShown(shown) {
            holder.classList.toggle("shown", shown);
            if (shown) {
                fitScreen();
                fitOutput();
                canvas.focus();
            } else if (document.fullscreenElement) {
                document.exitFullscreen().catch(() => {});
            }
        },
        toggleFullscreen() {
            if (document.fullscreenElement) {
                document.exitFullscreen().catch(() => {});
            } else if (holder.requestFullscreen) {
                holder.requestFullscreen().catch(() => {});
            }
        },
        // The screen's size as last looked at: on showing it and on every change of size.
        outputWidth() { return outputW; },
        outputHeight() { return outputH; },
        cssToOutput() { return window.devicePixelRatio || 1; },
        inputWaiting() { return inputBytes.length > 0; },
        framesShown() { return framesShown; },
        startChild: startChild,
        childFiles() { return child ? child.files : null; },
        childScript() { return child ? child.script : null; },
        childConsole: consoleByte,
        childEnded: childEnded,
        childExitCode() { return child && child.code !== undefined ? child.code : null; },
    };

    //-------------------------------------------------------------------------
    // Another program of the suite run from this one: its page in a frame in place of the
    // screen, with the files of the directory it is given (platform/browser/exec.cpp)
    //-------------------------------------------------------------------------
    const ChildPages = { VEKTRO: "game.html", worldedit: "editor.html", levelgen: "levelgen.html" };
    let child = null;   // { files, script, frame, code } while a child runs or has just ended

    // Starts `name` with these arguments in a frame, its working directory a copy of
    // `directory` (every regular file, read through links) and, given, its input script.
    // Its machine is this page's, without this page's script, record and tick limit.
    function startChild(name, directory, argumentText, scriptPath, tickLimit) {
        const page = ChildPages[name];
        if (!page) return false;
        const files = {};
        for (const n of FS().readdir(directory)) {
            if (n === "." || n === "..") continue;
            try { if (isFile(directory + "/" + n)) files[n] = FS().readFile(directory + "/" + n); } catch (e) { /* unreadable: left out */ }
        }
        let script = null;
        if (scriptPath) { try { script = FS().readFile(scriptPath); } catch (e) { return false; } }
        const childQuery = new URLSearchParams({ child: "1", args: argumentText });
        for (const [key, value] of Object.entries(env))
            if (!/^VW_(SCRIPT|RECORD|TICK_LIMIT|CHILD_SCRIPT|CHILD_TICK_LIMIT)$/.test(key)) childQuery.set(key, value);
        if (tickLimit) childQuery.set("VW_TICK_LIMIT", tickLimit);
        const frame = document.createElement("iframe");
        frame.id = "child";
        frame.title = name;
        frame.src = page + "?" + childQuery;
        child = { files, script, frame, code: undefined };
        holder.classList.add("away");
        holder.after(frame);
        frame.addEventListener("load", () => frame.contentWindow.focus());
        setStatus("Playing the world in " + name + "; when it ends you are back in " + program + ".");
        say("Playing the world as it is now in " + name + " (your files are not changed); its quit key brings you back.");
        return true;
    }

    // The child's page has ended with its exit code: back to this program's screen.
    function childEnded(code) {
        if (!child) return;
        child.code = code;
        child.frame.remove();
        holder.classList.remove("away");
        canvas.focus();
        setStatus(program + " is running.");
        say("Back in " + program + " (" + child.frame.title + " ended with exit code " + code + ").");
    }

    // In a child's page: the parent's files and script, and word to the parent at the end.
    const parentVw = (() => {
        if (query.get("child") !== "1" || window.parent === window) return null;
        try { return window.parent.Module && window.parent.Module.vw ? window.parent.Module.vw : null; } catch (e) { return null; }
    })();
    if (parentVw) document.body.classList.add("child");

    //-------------------------------------------------------------------------
    // The player's directory
    //-------------------------------------------------------------------------
    // SHA-256 of bytes as hexadecimal (here, as crypto.subtle exists only on secure pages).
    function sha256(bytes) {
        const k = new Uint32Array([
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2]);
        const h = new Uint32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
        const length = bytes.length;
        const padded = new Uint8Array(((length + 9 + 63) >> 6) << 6);
        padded.set(bytes);
        padded[length] = 0x80;
        const view = new DataView(padded.buffer);
        view.setUint32(padded.length - 8, Math.floor(length / 0x20000000));
        view.setUint32(padded.length - 4, (length * 8) >>> 0);
        const w = new Uint32Array(64);
        const rotr = (x, n) => (x >>> n) | (x << (32 - n));
        for (let at = 0; at < padded.length; at += 64) {
            for (let i = 0; i < 16; ++i) w[i] = view.getUint32(at + i * 4);
            for (let i = 16; i < 64; ++i) {
                const s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >>> 3);
                const s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >>> 10);
                w[i] = (w[i - 16] + s0 + w[i - 7] + s1) >>> 0;
            }
            let [a, b, c, d, e, f, g, hh] = h;
            for (let i = 0; i < 64; ++i) {
                const t1 = (hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i]) >>> 0;
                const t2 = ((rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) >>> 0;
                hh = g; g = f; f = e; e = (d + t1) >>> 0; d = c; c = b; b = a; a = (t1 + t2) >>> 0;
            }
            h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
        }
        return Array.from(h, x => x.toString(16).padStart(8, "0")).join("");
    }

    const FS = () => Module.FS;
    const exists = path => { try { FS().lstat(path); return true; } catch (e) { return false; } };
    const isFile = path => { try { return FS().isFile(FS().stat(path).mode); } catch (e) { return false; } };
    const isLink = path => { try { return FS().isLink(FS().lstat(path).mode); } catch (e) { return false; } };
    const checksum = path => { try { return sha256(FS().readFile(path)); } catch (e) { return ""; } };

    // The name under which the player's directory holds a name (without regard to case,
    // the exact spelling first), or "".
    function playerName(name) {
        if (exists(PlayerDir + "/" + name)) return name;
        const lower = name.toLowerCase();
        for (const n of FS().readdir(PlayerDir)) if (n !== "." && n !== ".." && n.toLowerCase() === lower) return n;
        return "";
    }

    // Copies a bundled file in through a temporary name.
    function place(source, name) {
        const temporary = PlayerDir + "/." + name + ".copying";
        try {
            FS().writeFile(temporary, FS().readFile(source));
            FS().rename(temporary, PlayerDir + "/" + name);
            return true;
        } catch (e) {
            try { FS().unlink(temporary); } catch (ignored) { /* nothing left */ }
            say("cannot copy " + source + " to " + PlayerDir + "/" + name);
            return false;
        }
    }

    // The installed commands' rules, over /bundled and /player.
    function fillPlayerDirectory(bundledNames) {
        const manifestPath = PlayerDir + "/.bundled-files";
        const recordedSums = new Map();
        let oldLines = [];
        if (isFile(manifestPath)) {
            oldLines = FS().readFile(manifestPath, { encoding: "utf8" }).split("\n").filter(l => l.length > 0);
            for (const line of oldLines) {
                const [sum, name] = line.split(" ");
                if (name) recordedSums.set(name, sum);
            }
        }
        let manifest = "";
        let changed = false;
        for (const name of bundledNames) {
            const source = BundledDir + "/" + name;
            const bundledSum = checksum(source);
            const recordedSum = recordedSums.get(name) || "";
            const mine = playerName(name);
            let nowSum = bundledSum;
            if (mine === "") {
                if (!place(source, name)) return false;
            } else if (bundledSum !== recordedSum) {
                const playerSum = checksum(PlayerDir + "/" + mine);
                if (playerSum === bundledSum) {
                    // the player has it already
                } else if (recordedSum !== "" && playerSum === recordedSum && !isLink(PlayerDir + "/" + mine)) {
                    if (!place(source, mine)) nowSum = recordedSum;
                } else if (place(source, mine + ".new")) {
                    say("kept your changed " + mine + "; the new version is beside it as " + mine + ".new");
                } else {
                    nowSum = recordedSum;
                }
            }
            if (nowSum !== recordedSum) changed = true;
            if (nowSum !== "") manifest += nowSum + " " + name + "\n";
        }
        // Entries of files no longer bundled are kept, in case an older version runs.
        for (const line of oldLines) {
            const name = line.split(" ")[1];
            if (name && !bundledNames.includes(name)) manifest += line + "\n";
        }
        if (changed) {
            FS().writeFile(manifestPath + ".writing", manifest);
            FS().rename(manifestPath + ".writing", manifestPath);
        }
        return true;
    }

    // IndexedDB: read in before the program starts, written back soon after each change.
    let persistent = false;
    let syncing = false;
    let syncAgain = false;
    let syncTimer = 0;

    function syncFiles(populate) {
        return new Promise((resolve, reject) =>
            FS().syncfs(populate, error => (error ? reject(error) : resolve())));
    }

    function persistSoon() {
        if (!persistent || syncTimer) return;
        syncTimer = setTimeout(persistNow, 300);
    }

    async function persistNow() {
        syncTimer = 0;
        if (!persistent) return;
        if (syncing) { syncAgain = true; return; }
        syncing = true;
        try { await syncFiles(false); } catch (e) { say("Your files could not be saved in the browser: " + e); }
        syncing = false;
        if (syncAgain) { syncAgain = false; persistSoon(); }
    }

    // Changes under /player mark the directory for writing back.
    function watchPlayerDirectory() {
        const fs = FS();
        const under = path => typeof path === "string" && (path === PlayerDir || path.startsWith(PlayerDir + "/") ||
                                                           (!path.startsWith("/") && fs.cwd().startsWith(PlayerDir)));
        for (const op of ["rename", "unlink", "rmdir", "mkdir", "symlink", "truncate"]) {
            const original = fs[op];
            fs[op] = function (path) {
                const result = original.apply(this, arguments);
                if (under(path)) persistSoon();
                return result;
            };
        }
        const close = fs.close;
        fs.close = function (stream) {
            const result = close.apply(this, arguments);
            if (stream && (stream.flags & 3) !== 0 && under(stream.path)) persistSoon();
            return result;
        };
    }

    async function fetchBytes(url) {
        const response = await fetch(url);
        if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
        return new Uint8Array(await response.arrayBuffer());
    }

    // A child's files: the parent's directory as it gave it, in a directory of the page's
    // memory; nothing of it is kept.
    function prepareChildFiles() {
        const fs = FS();
        const files = parentVw.childFiles() || {};
        fs.mkdir("/child");
        for (const [name, bytes] of Object.entries(files)) fs.writeFile("/child/" + name, bytes);
        const script = parentVw.childScript ? parentVw.childScript() : null;
        if (script) {
            fs.mkdirTree("/tmp");
            fs.writeFile("/tmp/vw-script", script);
            Module.ENV.VW_SCRIPT = "/tmp/vw-script";
        }
        fs.chdir("/child");
    }

    async function prepareFiles() {
        if (parentVw) { prepareChildFiles(); return; }
        const fs = FS();
        const names = await (await fetch("bundled/files.json")).json();
        fs.mkdir(BundledDir);
        const contents = await Promise.all(names.map(name => fetchBytes("bundled/" + name)));
        names.forEach((name, i) => fs.writeFile(BundledDir + "/" + name, contents[i]));
        fs.mkdir(PlayerDir);
        if (query.get("store") !== "memory" && typeof indexedDB !== "undefined") {
            try {
                fs.mount(Module.IDBFS, {}, PlayerDir);
                await syncFiles(true);
                persistent = true;
            } catch (e) {
                say("The browser keeps no files for this page (" + e + "): your changes last until it is closed.");
            }
        }
        if (fs.readdir(PlayerDir).length <= 2) say("made your own directory in this browser: your keys (VEKTRO.INI) and levels live there");
        if (!fillPlayerDirectory(names)) throw new Error("the player's directory cannot be set up");
        watchPlayerDirectory();
        if (persistent) await syncFiles(false);
        const script = query.get("script");
        if (script) {
            fs.mkdirTree("/tmp");
            fs.writeFile("/tmp/vw-script", await fetchBytes(script));
            Module.ENV.VW_SCRIPT = "/tmp/vw-script";
        }
        const childScript = query.get("childscript");
        if (childScript) {
            fs.mkdirTree("/tmp");
            fs.writeFile("/tmp/vw-child-script", await fetchBytes(childScript));
            Module.ENV.VW_CHILD_SCRIPT = "/tmp/vw-child-script";
        }
        fs.chdir(PlayerDir);
        refreshLevelList();
    }

    //-------------------------------------------------------------------------
    // Export and import of levels
    //-------------------------------------------------------------------------
    function refreshLevelList() {
        const list = $("levels");
        if (!list || !Module.FS) return;
        let names = [];
        try { names = FS().readdir(PlayerDir).filter(n => /\.(LEV|TIL|PAL|INI|DAT)$/i.test(n)).sort(); } catch (e) { return; }
        const chosen = list.value;
        list.textContent = "";
        for (const n of names) {
            const option = document.createElement("option");
            option.value = option.textContent = n;
            list.appendChild(option);
        }
        if (names.includes(chosen)) list.value = chosen;
    }

    // A level's data file, named on its third line, when the player has it: "" otherwise.
    function dataFileOf(levelBytes) {
        const lines = new TextDecoder("latin1").decode(levelBytes).split(/\r\n|\r|\n/);
        if (lines.length < 3 || lines[2] === "" || /[\\/:]/.test(lines[2])) return "";
        return playerName(lines[2]);
    }

    function exportFile() {
        const name = $("levels").value;
        if (!name) return;
        const bytes = FS().readFile(PlayerDir + "/" + name);
        download(name, bytes);
        // A level goes with its data file (its start, ships and power-ups).
        if (/\.LEV$/i.test(name)) {
            const data = dataFileOf(bytes);
            if (data !== "") download(data, FS().readFile(PlayerDir + "/" + data));
        }
    }

    function download(name, bytes) {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }

    async function importFiles(files) {
        for (const file of files) {
            const name = file.name.replace(/^.*[\\/]/, "");
            if (!/^[^.\s\\/:*?"<>|]{1,8}(\.[^.\s\\/:*?"<>|]{1,3})?$/.test(name)) {
                say("not imported: " + name + " (the programs see only names of up to 8 characters and a 3-letter extension)");
                continue;
            }
            const existing = playerName(name);
            if (existing !== "" && !confirm("Replace your " + existing + " with the imported " + name + "?")) continue;
            const bytes = new Uint8Array(await file.arrayBuffer());
            const target = PlayerDir + "/" + (existing || name);
            FS().writeFile(target + ".importing", bytes);
            FS().rename(target + ".importing", target);
            say("imported " + name);
        }
        persistSoon();
        refreshLevelList();
    }

    //-------------------------------------------------------------------------
    // Start and end
    //-------------------------------------------------------------------------
    function setStatus(text) {
        if (status) status.textContent = text;
    }

    // The end of the program, where its screen was: what happened, the console's last
    // lines, and a button that starts it again.
    const EndLines = 12;
    function showEnd(what) {
        setStatus(what);
        $("ended-what").textContent = what;
        const lines = consoleView.textContent.replace(/\s+$/, "").split("\n");
        $("ended-lines").textContent = lines.slice(-EndLines).join("\n");
        $("ended-lines").hidden = lines.join("").trim() === "";
        $("ended").hidden = false;
        $("again").focus();
    }

    function wirePage() {
        lineInput.addEventListener("keydown", e => { if (e.key === "Enter") { e.preventDefault(); enterLine(); } });
        holder.addEventListener("contextmenu", e => e.preventDefault());
        const fullscreenButton = $("fullscreen");
        if (fullscreenButton) fullscreenButton.addEventListener("click", () => { vw.toggleFullscreen(); canvas.focus(); });
        $("export").addEventListener("click", exportFile);
        $("import").addEventListener("change", e => { importFiles(Array.from(e.target.files)); e.target.value = ""; });
        $("levels").addEventListener("focus", refreshLevelList);
        const scale = $("scale");
        scale.value = query.get("VW_SCALE") || localStorage.getItem("vw-scale") || "aspect";
        scale.addEventListener("change", () => {
            localStorage.setItem("vw-scale", scale.value);
            setStatus("The scaling applies when the program starts again.");
        });
        $("again").addEventListener("click", () => location.reload());
        const pads = $("pads");
        if (pads) {
            pads.checked = padsWanted;
            pads.addEventListener("change", () => {
                padsWanted = pads.checked;
                localStorage.setItem(padsKey, padsWanted ? "on" : "off");
                canvas.focus();
            });
        }
        for (const type of ["keydown", "mousedown", "touchstart"]) window.addEventListener(type, resumeAudio, true);
        window.addEventListener("resize", () => { fitScreen(); redrawWanted(); });
        // Leaving the page: what is still to be written goes to IndexedDB now.
        window.addEventListener("pagehide", () => { if (syncTimer) { clearTimeout(syncTimer); persistNow(); } });
        document.addEventListener("fullscreenchange", () => { fittedFor = ""; fitScreen(); setTimeout(redrawWanted, 0); });
        if (window.ResizeObserver) {
            new ResizeObserver(redrawWanted).observe(holder);
            // The tools wrapping into more lines (or fewer) change the room for the screen.
            new ResizeObserver(() => fitScreen()).observe($("tools"));
        }
        fitScreen();
        // The end of a program unwinds its stack with emscripten's ExitStatus, which from a
        // wait's resumption reaches the page's top level: that is the program's end, said on
        // the page (onExit), not a fault.
        const isExit = x => x !== null && typeof x === "object" && x.name === "ExitStatus";
        window.addEventListener("unhandledrejection", e => { if (isExit(e.reason)) e.preventDefault(); });
        window.addEventListener("error", e => { if (isExit(e.error)) e.preventDefault(); });
    }

    wirePage();
    const args = (query.get("args") || "").split(/\s+/).filter(a => a.length > 0);
    const env = {};
    for (const [key, value] of query) if (/^VW_[A-Z_]+$/.test(key)) env[key] = value;
    if (!env.VW_SCALE && localStorage.getItem("vw-scale")) env.VW_SCALE = localStorage.getItem("vw-scale");
    setStatus("Loading " + program + "…");

    return {
        vw: vw,
        arguments: args,
        thisProgram: program,
        canvas: canvas,
        stdin: () => (inputBytes.length > 0 ? inputBytes.shift() : undefined),
        // A child's console is its parent's, as a program started from DOS writes where its
        // parent writes.
        stdout: code => (parentVw ? parentVw.childConsole(code) : consoleByte(code)),
        stderr: code => (parentVw ? parentVw.childConsole(code) : consoleByte(code)),
        preRun: [function () {
            Object.assign(Module.ENV, env);
            Module.ENV.HOME = "/home/web_user";
            Module.addRunDependency("vw-files");
            prepareFiles().then(() => {
                setStatus(program + " is running.");
                window.vwStarted = true;
                Module.removeRunDependency("vw-files");
            }, error => {
                say("The files could not be prepared: " + error);
                setStatus("Stopped.");
                window.vwExitCode = -1;
            });
        }],
        onExit: code => {
            flushConsole();
            vw.screenShown(false);
            showEnd(program + " has ended (exit code " + code + ").");
            refreshLevelList();
            const done = () => {
                window.vwExitCode = code;
                if (parentVw) parentVw.childEnded(code);
            };
            if (persistent) persistNow().then(done, done); else done();
        },
        onAbort: what => {
            flushConsole();
            vw.screenShown(false);
            say("The program stopped: " + what);
            showEnd(program + " stopped.");
            window.vwExitCode = -2;
            if (parentVw) parentVw.childEnded(-2);
        },
    };
})();
