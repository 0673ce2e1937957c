// Where the room's canvas lies inside the stage, the positioned box around it, for the layers drawn
// over the canvas (the markers, the paths): read only when the layout may have changed, since reading
// it with every picture would make the browser check the page's layout sixty times a second.

/// The canvas's box inside `stage`, in CSS pixels from the stage's padding edge: {left, top, width, height}.
export function canvasBox(canvas, stage) {
  const c = canvas.getBoundingClientRect(), s = stage.getBoundingClientRect();
  return { left: c.left - s.left - stage.clientLeft, top: c.top - s.top - stage.clientTop, width: c.width, height: c.height };
}

/// Calls `callback` whenever the canvas's box inside `stage` may have changed: the canvas moves inside
/// the stage only when one of the two changes size (what stands above it in the stage grows or
/// shrinks the stage), or when the window does.
export function onCanvasLayout(canvas, stage, callback) {
  window.addEventListener('resize', callback);
  if (window.ResizeObserver) {
    const sizes = new ResizeObserver(callback);
    sizes.observe(canvas);
    sizes.observe(stage);
  }
}
