// The page's elements, wired to the program in kvr305web.cpp. Emscripten
// puts this ahead of its own code, in its scope: the page starts once the
// module runs.
Module['onRuntimeInitialized'] = function () {
    startPage();
};

// The keys that move the dot cursor, as TDotMove numbers them.
var dotMoves = {
    ArrowLeft: 0, ArrowRight: 1, ArrowUp: 2, ArrowDown: 3,
    Home: 4, End: 5, PageUp: 8, PageDown: 9,
};
var dotMovesWithControl = { Home: 6, End: 7 };

// Place() and Words() numbers.
var controls = { form: 0, imgIm: 1, Button1: 2, buQuit: 3, Button2: 4 };
var words = { imgImName: 5, imgImDescription: 6, gradientFill: 7, redStep: 8 };

function text(pointer) {
    return UTF8ToString(pointer);
}

function placeElement(element, control) {
    element.style.left = _Place(control, 0) + 'px';
    element.style.top = _Place(control, 1) + 'px';
    element.style.width = _Place(control, 2) + 'px';
    element.style.height = _Place(control, 3) + 'px';
}

function startPage() {
    var page = {
        form: document.getElementById('KVR305f1'),
        imgIm: document.getElementById('imgIm'),
        canvas: document.getElementById('picture'),
        // The row and cell that stand for the cursor's dot: see
        // newCursorCell().
        row: null,
        cell: null,
        previousRow: null,
        tip: document.getElementById('tip'),
        announcements: document.querySelectorAll('.announcement'),
        announced: 0,
        buttons: [],
        focusReturn: null,
        ended: false,
        // The canvas's size in device pixels, as the browser lays it out.
        deviceWidth: 0,
        deviceHeight: 0,
    };
    document.title = text(_Words(controls.form));
    page.form.style.width = _Place(controls.form, 2) + 'px';
    page.form.style.height = _Place(controls.form, 3) + 'px';
    placeElement(page.imgIm, controls.imgIm);
    page.imgIm.setAttribute('aria-label', text(_Words(words.imgImName)));
    page.imgIm.setAttribute('aria-description', text(_Words(words.imgImDescription)));
    ['Button1', 'buQuit', 'Button2'].forEach(function (name) {
        var button = document.getElementById(name);
        button.textContent = text(_Words(controls[name]));
        placeElement(button, controls[name]);
        page.buttons.push(button);
    });

    _FormCreate();
    _DrawAll();
    followDeviceSize(page);
    document.getElementById('Button1').addEventListener('click', function () {
        press(page, _Button1Click, words.gradientFill);
    });
    document.getElementById('Button2').addEventListener('click', function () {
        press(page, _Button2Click, words.redStep);
    });
    document.getElementById('buQuit').addEventListener('click', function () {
        quit(page);
    });
    document.addEventListener('keydown', function (event) {
        paneKey(page, event);
    }, true);
    // The cursor's cell is a new element after every move: its events are
    // heard where it lives.
    page.imgIm.addEventListener('keydown', function (event) {
        if (event.target === page.cell)
            cursorKey(page, event);
    });
    page.imgIm.addEventListener('focusin', function (event) {
        if (event.target === page.cell)
            cursorShown(page);
    });
    page.imgIm.addEventListener('focusout', function (event) {
        // From one cursor cell to the next the keyboard stays in the picture.
        var next = event.relatedTarget;
        if (next && next.classList.contains('cursorDot'))
            return;
        page.tip.hidden = true;
        paint(page);
    });
    page.canvas.addEventListener('mousemove', function (event) {
        mouseTip(page, event);
    });
    page.canvas.addEventListener('mouseleave', function () {
        page.tip.hidden = true;
    });
    newCursorCell(page, false);
    page.form.hidden = false;
}

function hasCursorFocus(page) {
    return document.activeElement === page.cell;
}

// Draws the picture into the canvas's backing store pixel for pixel: the
// canvas is exactly as many pixels as the screen gives its box, so the
// browser has nothing to scale.
function paint(page) {
    var width = page.deviceWidth;
    var height = page.deviceHeight;
    if (width <= 0 || height <= 0)
        return;
    var bytes = _ShownPicture(width, height, window.devicePixelRatio, hasCursorFocus(page) ? 1 : 0);
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, bytes, width * height * 4);
    page.canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    // Whoever waits for the picture (a test, a benchmark) sees it drawn.
    document.body.setAttribute('data-painted', width + 'x' + height);
}

function followDeviceSize(page) {
    var observer = new ResizeObserver(function (entries) {
        var entry = entries[entries.length - 1];
        var width, height;
        if (entry.devicePixelContentBoxSize) {
            width = entry.devicePixelContentBoxSize[0].inlineSize;
            height = entry.devicePixelContentBoxSize[0].blockSize;
        } else {
            width = Math.round(entry.contentRect.width * window.devicePixelRatio);
            height = Math.round(entry.contentRect.height * window.devicePixelRatio);
        }
        page.deviceWidth = width;
        page.deviceHeight = height;
        if (page.canvas.width !== width || page.canvas.height !== height) {
            page.canvas.width = width;
            page.canvas.height = height;
        }
        paint(page);
        placeCursorCell(page);
    });
    var observe = function () {
        observer.unobserve(page.canvas);
        try {
            observer.observe(page.canvas, { box: 'device-pixel-content-box' });
        } catch (e) {
            observer.observe(page.canvas);
        }
    };
    observe();
    // Chromium's observer misses some changes of the browser's zoom (from
    // 90 % to 80 %, from 125 % to 150 %): observed anew, it reports the box
    // again at the new resolution.
    var watchResolution = function () {
        var query = window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
        query.addEventListener('change', function () {
            observe();
            watchResolution();
        }, { once: true });
    };
    watchResolution();
}

function press(page, handler, whatChanged) {
    if (page.ended)
        return;
    handler();
    paint(page);
    announce(page, text(_Words(whatChanged)));
    // The cursor's dot, if it has the focus, is said as a new cell taking
    // it, as after a move.
    if (hasCursorFocus(page))
        focusCursor(page);
}

function announce(page, words) {
    // A live region speaks a change of its text, and the browser sees only
    // the text a script leaves: two regions take turns, the one that spoke
    // last emptied, so the same words twice are spoken twice.
    var last = page.announcements[page.announced];
    page.announced = 1 - page.announced;
    page.announcements[page.announced].textContent = words;
    last.textContent = '';
}

// F6 and Shift+F6 take the keyboard into the picture and out, as the
// desktop's pane key does; Escape and Tab leave it too.
function paneKey(page, event) {
    if (page.ended || event.key !== 'F6' || event.ctrlKey || event.altKey || event.metaKey)
        return;
    event.preventDefault();
    event.stopPropagation();
    if (hasCursorFocus(page))
        giveFocusBack(page);
    else
        takeFocus(page);
}

function takeFocus(page) {
    var focused = document.activeElement;
    page.focusReturn = page.buttons.indexOf(focused) >= 0 ? focused : null;
    focusCursor(page, true);
}

function giveFocusBack(page) {
    (page.focusReturn || page.buttons[0]).focus();
    page.tip.hidden = true;
    paint(page);
}

function cursorKey(page, event) {
    if (event.key === 'Escape' || (event.key === 'Tab' && !event.ctrlKey && !event.altKey)) {
        event.preventDefault();
        giveFocusBack(page);
        return;
    }
    var moves = event.ctrlKey ? dotMovesWithControl : dotMoves;
    if (!(event.key in moves) || event.altKey || event.metaKey)
        return;
    event.preventDefault();
    if (_MoveCursor(moves[event.key]))
        focusCursor(page);
    else
        showCursorTip(page);
}

function focusCursor(page, entering) {
    newCursorCell(page, true, entering);
    // Not left to the focus event, which a browser whose window lacks the
    // system's focus (a headless one) never sends.
    cursorShown(page);
}

function cursorShown(page) {
    placeCursorCell(page);
    paint(page);
    showCursorTip(page);
}

// The grid's row and cell stand for the cursor's dot: a screen reader
// meets 64 rows and 128 columns but the page keeps two of each at most.
// Screen readers speak a cell as the focus comes to it, but keep what they
// learnt of an element: Orca 48 speaks a change of the focused cell's
// name with the text it read of it up to two seconds before, and says the
// row and column it read of a cell that had the focus before (for a
// minute). So every dot the cursor reaches is a row and cell of their own,
// named (by aria-label: Orca keeps no text of a cell with none) and placed
// before they join the grid and take the focus. The row before stays until
// the next move: removed as the focus left it, it raced Orca 43's handling
// of the focus and the move was now spoken, now not.
//
// The cell's name is the dot's colour; its place is the text of its
// column and row indices (aria-colindextext, aria-rowindextext), which
// Orca, moving in a grid, says after the name instead of its own numbers,
// the two joined with nothing between (so the row's text starts with the
// comma). Orca 43 finds no numbers for a cell whose row and column indices
// it reads, and numbers for one where Chromium left an index out (as it
// does where the cell's place in the grid already gives it); going from
// one kind to the other its speech fails and the move is silent. Coming
// into the grid Orca says no index text, so the cell that enters it is
// described by its place.
function newCursorCell(page, focus, entering) {
    var old = page.row;
    if (old) {
        old.removeAttribute('id');
        page.cell.removeAttribute('id');
    }
    page.row = document.createElement('div');
    page.row.id = 'cursorRow';
    page.row.className = 'cursorRow';
    page.row.setAttribute('role', 'row');
    page.row.setAttribute('aria-rowindex', String(_CursorRow() + 1));
    page.cell = document.createElement('div');
    page.cell.id = 'cursorDot';
    page.cell.className = 'cursorDot';
    page.cell.setAttribute('role', 'gridcell');
    page.cell.tabIndex = -1;
    // The cell's own row index too: a screen reader that finds both on the
    // cell looks no further, for a row it may not have met yet.
    page.cell.setAttribute('aria-rowindex', String(_CursorRow() + 1));
    page.cell.setAttribute('aria-colindex', String(_CursorColumn() + 1));
    page.cell.setAttribute('aria-label', text(_CursorColour()));
    var place = text(_CursorPlace());
    var column = text(_CursorColumnText());
    page.cell.setAttribute('aria-colindextext', column);
    page.cell.setAttribute('aria-rowindextext', place.slice(column.length));
    if (entering)
        page.cell.setAttribute('aria-description', place);
    page.row.appendChild(page.cell);
    placeCursorCell(page);
    // First in the grid: after a row of the same index Chromium would give
    // it the next one.
    page.imgIm.insertBefore(page.row, old);
    if (focus)
        page.cell.focus();
    if (page.previousRow)
        page.previousRow.remove();
    page.previousRow = old;
}

// Over the cursor's dot, so that a magnifier following the focus shows it.
function placeCursorCell(page) {
    var ratio = page.deviceWidth / page.imgIm.clientWidth || 1;
    var pitch = _ShownPitch();
    page.cell.style.left = (_CursorColumn() * pitch / ratio) + 'px';
    page.cell.style.top = (_CursorRow() * pitch / ratio) + 'px';
    page.cell.style.width = page.cell.style.height = (_ShownDot() / ratio) + 'px';
}

function showTip(page, words, left, top) {
    page.tip.textContent = words;
    page.tip.style.left = left + 'px';
    page.tip.style.top = top + 'px';
    page.tip.hidden = words === '';
}

function showCursorTip(page) {
    if (!hasCursorFocus(page))
        return;
    var ratio = page.deviceWidth / page.imgIm.clientWidth || 1;
    var pitch = _ShownPitch();
    showTip(page, text(_CursorTip()), page.imgIm.offsetLeft + ((_CursorColumn() + 1) * pitch) / ratio + 4,
        page.imgIm.offsetTop + ((_CursorRow() + 1) * pitch) / ratio + 4);
}

function mouseTip(page, event) {
    var ratio = page.deviceWidth / page.imgIm.clientWidth || 1;
    var words = text(_TipAt(Math.floor(event.offsetX * ratio), Math.floor(event.offsetY * ratio)));
    showTip(page, words, page.imgIm.offsetLeft + event.offsetX + 12, page.imgIm.offsetTop + event.offsetY + 16);
}

// Quit ends the program: the window closes where the browser lets a page
// close it (one that script opened, an app window without history);
// elsewhere the page says it has ended and takes no more presses.
function quit(page) {
    page.ended = true;
    window.close();
    page.buttons.forEach(function (button) {
        button.disabled = true;
    });
    page.cell.removeAttribute('tabindex');
    page.tip.hidden = true;
    var ended = document.getElementById('ended');
    ended.textContent = document.title + ' has ended.';
    ended.hidden = false;
    page.form.setAttribute('aria-hidden', 'true');
    page.form.inert = true;
    document.body.setAttribute('data-ended', '1');
}
