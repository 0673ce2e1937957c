// The table of the 25 paths: one row a path, written in place so the focus and the layout stay.
let tbody = null;
let highlighted = 0;

/// Fills `body`, a table's <tbody>, from now on; `onPick(rank)` hears which path the reader points at
/// (0 when none).
export function startTable(body, onPick) {
  tbody = body;
  // Pointing at a row or focusing it picks out its path; leaving the table lets it go.
  for (const type of ['mouseover', 'focusin'])
    tbody.addEventListener(type, (e) => {
      const row = e.target.closest('tr');
      if (row) onPick(Number(row.dataset.rank));
    });
  for (const type of ['mouseleave', 'focusout']) tbody.addEventListener(type, () => onPick(0));
}

/// Marks the row of the path of `rank` (0: none).
export function pickRow(rank) {
  highlighted = rank;
  for (const row of tbody.rows) row.classList.toggle('picked', Number(row.dataset.rank) === rank);
}

const pair = (x, y) => `(${x.toFixed(1)}, ${y.toFixed(1)})`;

/// Writes the rows' cells in place, only those whose text changed: the table keeps its layout and
/// the row with the focus keeps it.
export function fillTable(paths) {
  if (tbody.rows.length !== paths.length) {
    tbody.innerHTML = paths.map(() => '<tr tabindex="0"><td></td><td></td><td></td><td></td><td></td><td></td><td></td></tr>').join('');
  }
  paths.forEach((path, k) => {
    const row = tbody.rows[k];
    const reflections = path.points.slice(1, -1).map(([x, y]) => pair(x, y)).join(' ');
    const cells = [String(path.rank), String(path.order), `${path.i}, ${path.j}`, path.metres.toFixed(2),
      path.delay.toFixed(3), path.gain.toPrecision(3), reflections || '–'];
    row.dataset.rank = String(path.rank);
    cells.forEach((value, c) => { if (row.cells[c].textContent !== value) row.cells[c].textContent = value; });
    row.classList.toggle('picked', path.rank === highlighted);
  });
}
