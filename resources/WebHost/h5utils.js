// Helpers the replay's pages take from their host.

// Calls handler(event) with `this` the element whenever the element fires
// an event of that type. Does nothing for a missing element, so that a page
// without the element still runs.
function addEvent(element, type, handler) {
  if (!element || typeof handler != "function") return;
  if (element.addEventListener) {
    element.addEventListener(type, handler, false);
  } else if (element.attachEvent) {
    element.attachEvent("on" + type, function (event) {
      return handler.call(element, event || window.event);
    });
  }
}
