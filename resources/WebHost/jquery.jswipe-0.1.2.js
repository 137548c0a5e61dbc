// Horizontal swipes for jQuery: $(element).swipe({ swipeLeft: fn,
// swipeRight: fn, threshold: { x: 30, y: 60 } }). A one-finger touch that
// moves at least threshold.x sideways while staying within threshold.y up
// or down calls swipeLeft (finger moved left) or swipeRight once, with the
// element as `this`. Other touches are left to the page.
(function ($) {
  "use strict";
  $.fn.swipe = function (options) {
    var settings = $.extend(
      {
        threshold: { x: 30, y: 60 },
        swipeLeft: function () {},
        swipeRight: function () {},
        preventDefaultEvents: true,
      },
      options
    );
    return this.each(function () {
      var element = this;
      var start = null;
      var done = false;

      function point(event) {
        var touches = event.touches || (event.originalEvent && event.originalEvent.touches);
        return touches && touches.length == 1 ? { x: touches[0].pageX, y: touches[0].pageY } : null;
      }
      function begin(event) {
        start = point(event);
        done = false;
      }
      function move(event) {
        if (!start || done) return;
        var now = point(event);
        if (!now) {
          start = null;
          return;
        }
        var dx = now.x - start.x;
        var dy = now.y - start.y;
        if (Math.abs(dy) > settings.threshold.y) {
          start = null; // a scroll, not a swipe
          return;
        }
        if (Math.abs(dx) < settings.threshold.x) return;
        if (settings.preventDefaultEvents && event.cancelable) event.preventDefault();
        done = true;
        if (dx < 0) settings.swipeLeft.call(element, event);
        else settings.swipeRight.call(element, event);
      }
      function end() {
        start = null;
      }
      element.addEventListener("touchstart", begin, { passive: true });
      element.addEventListener("touchmove", move, { passive: !settings.preventDefaultEvents });
      element.addEventListener("touchend", end, { passive: true });
      element.addEventListener("touchcancel", end, { passive: true });
    });
  };
})(jQuery);
