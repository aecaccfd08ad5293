// The page's side of the native bridge. Runs before any script of the page, in the page's world.
//   mirvak.invoke(name, args)  -> Promise of the command's JSON answer; a rejection is
//                                 {message, kind}: the text the core refused the call with, for
//                                 people, and the name of the error's kind, to decide on.
//   mirvak.listen(event, fn)   -> a function that ends the subscription; fn gets the payload.
(() => {
  'use strict';
  const channel = window.webkit.messageHandlers.mirvak;
  const listeners = new Map();
  const textOf = (error) => (error instanceof Error ? error.message : String(error));
  // The shell answers every call as text, through the channel's error message: an answer as the
  // JSON text {"answer": value}, a refusal as {"message": ..., "kind": ...}. Anything else (a
  // failure of the channel itself) is a refusal of kind "other".
  const outcomeOf = (error) => {
    const text = textOf(error);
    try {
      const outcome = JSON.parse(text);
      if (outcome !== null && typeof outcome === 'object' && Object.hasOwn(outcome, 'answer')) {
        return { answer: outcome.answer };
      }
      if (typeof outcome?.message === 'string' && typeof outcome?.kind === 'string') {
        return { refusal: { message: outcome.message, kind: outcome.kind } };
      }
    } catch {
      // Not the shell's text.
    }
    return { refusal: { message: text, kind: 'other' } };
  };

  function invoke(command, args) {
    let message;
    try {
      message = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject({ message: textOf(error), kind: 'other' });
    }
    return channel.postMessage(message).then(
      // Only WebKit itself answers with a value: undefined, for a call the shell dropped.
      (answer) => JSON.parse(answer),
      (error) => {
        const outcome = outcomeOf(error);
        if ('answer' in outcome) return outcome.answer;
        throw outcome.refusal;
      },
    );
  }

  function listen(event, callback) {
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    const subscription = (payload) => callback(payload);
    listeners.get(name).add(subscription);
    return () => listeners.get(name).delete(subscription);
  }

  // The shell calls this with the event's name and its payload as JSON text.
  function deliver(event, payloadText) {
    const subscribers = listeners.get(event);
    if (!subscribers || subscribers.size === 0) return;
    const payload = JSON.parse(payloadText);
    for (const subscriber of Array.from(subscribers)) {
      try {
        subscriber(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, 'mirvak', { value: Object.freeze({ invoke, listen }) });
  Object.defineProperty(window, '__mirvakDeliverEvent', { value: deliver });
})();
