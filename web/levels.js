// web/levels.js -- the start page's list of the player's levels.
//
// Every VEKTROnn.LEV of the player's directory (the programs' /player, kept by vw.js in
// this browser's IndexedDB; before any program has run there, the bundled files that the
// first one copies in) is listed with its number, its size and a small picture of its map,
// drawn from its cells, its tile sheet and its palette; a click plays it with the flags
// chosen on the page. A level that the game would not load is listed with the game's
// reason. The level is read as the game reads it: three name lines, then whole numbers
// (W, H and the cells, one stream), the game's size limits, the map sheet's 81 tiles, and
// the standard VGA colours where the palette file gives none.
//
// Sections: [Files] [Level files] [Pictures] [The list]
"use strict";

(function () {
    const PlayerDir = "/player";
    const $ = id => document.getElementById(id);

    //-------------------------------------------------------------------------
    // [Files] -- the player's directory as the next program will see it
    //-------------------------------------------------------------------------
    // The files of the player's directory in IndexedDB (emscripten's IDBFS layout: database
    // "/player", store FILE_DATA, keyed by path), or null where there is none yet.
    function readPlayerFiles() {
        return new Promise(resolve => {
            if (typeof indexedDB === "undefined") { resolve(null); return; }
            let request;
            try { request = indexedDB.open(PlayerDir, 21); } catch (e) { resolve(null); return; }
            // No directory yet (or one of another layout): nothing is made or changed here.
            request.onupgradeneeded = e => e.target.transaction.abort();
            request.onerror = () => resolve(null);
            request.onblocked = () => resolve(null);
            request.onsuccess = () => {
                const db = request.result;
                const files = new Map();
                let store;
                try { store = db.transaction("FILE_DATA", "readonly").objectStore("FILE_DATA"); } catch (e) {
                    db.close();
                    resolve(null);
                    return;
                }
                const cursor = store.openCursor();
                cursor.onsuccess = () => {
                    const c = cursor.result;
                    if (!c) { db.close(); resolve(files); return; }
                    const path = String(c.key), value = c.value;
                    const regular = value && (value.mode & 0o170000) === 0o100000 && value.contents;
                    if (regular && path.startsWith(PlayerDir + "/") && path.indexOf("/", PlayerDir.length + 1) < 0)
                        files.set(path.slice(PlayerDir.length + 1), new Uint8Array(value.contents));
                    c.continue();
                };
                cursor.onerror = () => { db.close(); resolve(files); };
            };
        });
    }

    // The directory: the player's files, and the bundled ones the next start copies in
    // where the player has none of that name (names without regard to case).
    async function playerDirectory() {
        const files = (await readPlayerFiles()) || new Map();
        let bundled = [];
        try { bundled = await (await fetch("bundled/files.json")).json(); } catch (e) { /* none to add */ }
        const names = new Map();   // lower case -> the name the directory holds
        for (const name of [...files.keys()].sort()) if (!names.has(name.toLowerCase())) names.set(name.toLowerCase(), name);
        const fromBundle = new Set();
        for (const name of bundled) {
            if (names.has(name.toLowerCase())) continue;
            names.set(name.toLowerCase(), name);
            fromBundle.add(name);
        }
        return {
            names: [...names.values()].sort(),
            // A file's bytes by a program's name for it (without regard to case; the exact
            // spelling first), or null.
            async read(name) {
                const found = files.has(name) ? name : names.get(name.toLowerCase());
                if (found === undefined) return null;
                if (!fromBundle.has(found)) return files.get(found) || null;
                try {
                    const response = await fetch("bundled/" + encodeURIComponent(found));
                    return response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
                } catch (e) { return null; }
            },
        };
    }

    //-------------------------------------------------------------------------
    // [Level files] -- the game's reader and its limits
    //-------------------------------------------------------------------------
    const CtrlZ = 26;
    const MaxNameLength = 255;
    const MaxMapRows = 1023, MaxMapColumns = 32767, MaxMapCells = 65535;
    const MaxLevelFileBytes = 64 << 20;
    const MapSheetTiles = 81;
    const TileBytes = 256;
    const latin1 = new TextDecoder("latin1");

    // A whole number as the suite's files write it ("+" or "-", then decimal digits or "$"
    // and hexadecimal ones) within 32 bits, or null.
    function wholeNumber(token) {
        const m = /^([+-]?)(\$([0-9A-Fa-f]+)|([0-9]+))$/.exec(token);
        if (!m) return null;
        const magnitude = m[3] !== undefined ? parseInt(m[3], 16) : parseInt(m[4], 10);
        const value = m[1] === "-" ? -magnitude : magnitude;
        return value < -2147483648 || value > 2147483647 ? null : value;
    }

    // The level file's names, W and H and cells as the game reads them, or { problem }
    // with the game's message.
    function readLevel(bytes) {
        let end = bytes.indexOf(CtrlZ);
        if (end < 0) end = bytes.length;
        let at = 0;
        const nameLine = () => {
            let line = "";
            while (at < end && bytes[at] !== 13 && bytes[at] !== 10) {
                if (line.length < MaxNameLength) line += String.fromCharCode(bytes[at]);
                ++at;
            }
            if (at < end && bytes[at] === 13) ++at;
            if (at < end && bytes[at] === 10) ++at;
            return line;
        };
        let bad = false;
        const number = () => {
            while (at < end && bytes[at] <= 32) ++at;
            const start = at;
            while (at < end && bytes[at] > 32) ++at;
            if (at === start || bad) return 0;
            const value = wholeNumber(latin1.decode(bytes.subarray(start, at)));
            if (value === null) { bad = true; return 0; }
            return value;
        };
        const paletteName = nameLine(), tileName = nameLine();
        nameLine();
        const int16 = v => (v << 16) >> 16;
        const maxCol = int16(number()), maxRow = int16(number());
        if (maxRow + 1 > MaxMapRows) return { problem: "Map heights greater than 1024 tall are not supported!" };
        if (maxCol < -1 || maxRow < -1) return { problem: "Map sizes below zero are not supported!" };
        const columns = maxCol + 1, rows = maxRow + 1;
        if (columns * rows > MaxMapCells) return { problem: "Maps larger than 65535 cells are not supported!" };
        if (columns > MaxMapColumns) return { problem: "Map sizes below zero are not supported!" };
        if (columns * rows === 0)
            return { problem: "Could not allocate 0 bytes of memory to hold the map! (sizes " + maxCol + " " + maxRow +
                              "; the smallest map, 0 0, has one cell)" };
        const cells = new Uint8Array(columns * rows);
        for (let i = 0; i < cells.length && !bad && at < end; ++i) cells[i] = number() & 0xFF;
        return { paletteName, tileName, columns, rows, cells };
    }

    // The VGA's colours after a mode set (6-bit components), which the game keeps where
    // the palette file gives none: the 16 text colours, a grey ramp, three intensities of
    // three saturations of 24 hues, then black.
    function standardPalette() {
        const ega = [[0, 0, 0], [0, 0, 42], [0, 42, 0], [0, 42, 42], [42, 0, 0], [42, 0, 42], [42, 21, 0], [42, 42, 42],
                     [21, 21, 21], [21, 21, 63], [21, 63, 21], [21, 63, 63], [63, 21, 21], [63, 21, 63], [63, 63, 21],
                     [63, 63, 63]];
        const greys = [0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63];
        const steps = [[[0, 16, 31, 47, 63], [31, 39, 47, 55, 63], [45, 49, 54, 58, 63]],
                       [[0, 7, 14, 21, 28], [14, 17, 21, 24, 28], [20, 22, 24, 26, 28]],
                       [[0, 4, 8, 12, 16], [8, 10, 12, 14, 16], [11, 12, 13, 15, 16]]];
        // The hue circle, blue to magenta to red to yellow to green to cyan: each component's step.
        const hues = [[0, 0, 4], [1, 0, 4], [2, 0, 4], [3, 0, 4], [4, 0, 4], [4, 0, 3], [4, 0, 2], [4, 0, 1],
                      [4, 0, 0], [4, 1, 0], [4, 2, 0], [4, 3, 0], [4, 4, 0], [3, 4, 0], [2, 4, 0], [1, 4, 0],
                      [0, 4, 0], [0, 4, 1], [0, 4, 2], [0, 4, 3], [0, 4, 4], [0, 3, 4], [0, 2, 4], [0, 1, 4]];
        const out = new Uint8Array(768);
        let i = 0;
        for (const c of ega) out.set(c, 3 * i++);
        for (const g of greys) out.set([g, g, g], 3 * i++);
        for (const intensity of steps)
            for (const s of intensity)
                for (const h of hues) out.set([s[h[0]], s[h[1]], s[h[2]]], 3 * i++);
        return out;
    }

    //-------------------------------------------------------------------------
    // [Pictures] -- the map, a few pixels a cell
    //-------------------------------------------------------------------------
    const PictureSize = 96;    // the longer side at most, in pixels

    // The map drawn into a canvas: each cell its tile, area-averaged to the picture's cell
    // size (one pixel a cell, or a cell every few pixels, for large maps); empty cells,
    // colour 0 and tiles the sheet does not have are space (black).
    function drawMap(level, sheet, palette) {
        const tiles = Math.min(MapSheetTiles, Math.floor(sheet.length / TileBytes));
        const longer = Math.max(level.columns, level.rows);
        const k = Math.max(1, Math.min(16, Math.floor(PictureSize / longer)));    // pixels a cell
        const step = longer > PictureSize ? Math.ceil(longer / PictureSize) : 1;  // cells a pixel
        const width = Math.ceil(level.columns / step) * k, height = Math.ceil(level.rows / step) * k;
        const canvas = document.createElement("canvas");
        canvas.width = width;
        canvas.height = height;
        const context = canvas.getContext("2d");
        const image = context.createImageData(width, height);
        const rgb = i => [palette[3 * i] * 255 / 63, palette[3 * i + 1] * 255 / 63, palette[3 * i + 2] * 255 / 63];
        const colours = Array.from({ length: 256 }, (_, i) => rgb(i));
        // Each tile as k x k averaged blocks.
        const blocks = [];
        const span = 16 / k;
        for (let t = 0; t < tiles; ++t) {
            const block = new Float32Array(k * k * 3);
            for (let by = 0; by < k; ++by)
                for (let bx = 0; bx < k; ++bx) {
                    let r = 0, g = 0, b = 0, n = 0;
                    for (let y = Math.floor(by * span); y < Math.floor((by + 1) * span); ++y)
                        for (let x = Math.floor(bx * span); x < Math.floor((bx + 1) * span); ++x) {
                            const texel = sheet[t * TileBytes + y * 16 + x];
                            ++n;
                            if (texel === 0) continue;
                            r += colours[texel][0]; g += colours[texel][1]; b += colours[texel][2];
                        }
                    block.set([r / n, g / n, b / n], (by * k + bx) * 3);
                }
            blocks.push(block);
        }
        for (let cy = 0; cy * step < level.rows; ++cy)
            for (let cx = 0; cx * step < level.columns; ++cx) {
                const cell = level.cells[cy * step * level.columns + cx * step];
                const block = cell < tiles ? blocks[cell] : null;
                for (let by = 0; by < k; ++by)
                    for (let bx = 0; bx < k; ++bx) {
                        const o = ((cy * k + by) * width + cx * k + bx) * 4;
                        if (block) {
                            image.data[o] = block[(by * k + bx) * 3];
                            image.data[o + 1] = block[(by * k + bx) * 3 + 1];
                            image.data[o + 2] = block[(by * k + bx) * 3 + 2];
                        }
                        image.data[o + 3] = 255;
                    }
            }
        context.putImageData(image, 0, 0);
        return canvas;
    }

    //-------------------------------------------------------------------------
    // [The list]
    //-------------------------------------------------------------------------
    // What the start page shows of one level: { number, name, columns, rows, picture } or
    // { number, name, problem }.
    async function describeLevel(dir, name, number) {
        const bytes = await dir.read(name);
        if (!bytes) return { number, name, problem: "Cannot find file: " + name };
        if (bytes.length > MaxLevelFileBytes)
            return { number, name, problem: name + ": level files larger than 64 MB (" + MaxLevelFileBytes +
                                            " bytes) are not supported!" };
        const level = readLevel(bytes);
        if (level.problem) return { number, name, problem: level.problem };
        if (level.tileName === "") return { number, name, problem: "its second line, the name of the tile sheet, is empty" };
        const local = n => n.replace(/^\.[\\/]/, "");
        const sheet = /[\\/:]/.test(local(level.tileName)) ? null : await dir.read(local(level.tileName));
        if (!sheet) return { number, name, problem: "Cannot find file: " + level.tileName };
        const palette = standardPalette();
        const paletteFile = /[\\/:]/.test(local(level.paletteName)) ? null : await dir.read(local(level.paletteName));
        if (paletteFile) palette.set(paletteFile.subarray(0, Math.floor(Math.min(768, paletteFile.length) / 3) * 3));
        return { number, name, columns: level.columns, rows: level.rows, picture: drawMap(level, sheet, palette),
                 paletteMissing: !paletteFile ? level.paletteName : "" };
    }

    // The game's command line for a level: its number and the flags ticked on the page.
    function gameArguments(number) {
        const parts = [String(number)];
        for (const [id, flag] of [["flag-r", "-R"], ["flag-j", "-J"], ["flag-h", "-H"]]) {
            const box = $(id);
            if (box && box.checked) parts.push(flag);
        }
        return parts.join(" ");
    }

    async function showLevels() {
        const list = $("level-list");
        if (!list) return;
        const dir = await playerDirectory();
        const levels = new Map();   // number -> name; VEKTROnn.LEV as the game spells it first
        for (const name of dir.names) {
            const m = /^vektro(\d\d)\.lev$/i.exec(name);
            if (!m) continue;
            const number = Number(m[1]);
            if (!levels.has(number) || name === "VEKTRO" + m[1] + ".LEV") levels.set(number, name);
        }
        const shown = await Promise.all([...levels].sort((a, b) => a[0] - b[0])
                                                   .map(([number, name]) => describeLevel(dir, name, number)));
        list.textContent = "";
        for (const level of shown) {
            const item = document.createElement("li");
            item.dataset.level = String(level.number);
            const two = String(level.number).padStart(2, "0");
            if (level.problem) {
                item.className = "bad";
                item.innerHTML = `<span class="picture"></span><span class="what"><b></b><small></small>` +
                                 `<span class="why"></span></span>`;
                item.querySelector("b").textContent = "Level " + two;
                item.querySelector("small").textContent = level.name;
                item.querySelector(".why").textContent = "does not load: " + level.problem;
            } else {
                item.innerHTML = `<a><span class="picture"></span><span class="what"><b></b><small></small>` +
                                 `<span class="size"></span></span></a>`;
                const link = item.querySelector("a");
                link.href = "game.html?args=" + encodeURIComponent(String(level.number));
                link.addEventListener("click", e => {
                    e.preventDefault();
                    location.href = "game.html?args=" + encodeURIComponent(gameArguments(level.number));
                });
                link.title = "Play level " + two;
                item.querySelector(".picture").appendChild(level.picture);
                item.querySelector("b").textContent = "Level " + two;
                item.querySelector("small").textContent = level.name;
                item.querySelector(".size").textContent = level.columns + " × " + level.rows + " cells" +
                    (level.paletteMissing ? " (no " + level.paletteMissing + ": standard colours)" : "");
            }
            list.appendChild(item);
        }
        if (shown.length === 0) list.innerHTML = "<li class=\"none\">No levels yet: make one with the generator.</li>";
        window.vwLevelsListed = shown.length;
    }

    showLevels().catch(e => {
        const list = $("level-list");
        if (list) list.textContent = "Your levels could not be read: " + e;
        window.vwLevelsListed = -1;
    });
})();
