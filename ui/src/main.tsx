import '@fontsource/poppins/latin-400.css';
import '@fontsource/poppins/latin-500.css';
import '@fontsource/poppins/latin-600.css';
import './style.css';
import { render } from 'preact';
import { App, type Source } from './app';
import { subscribe } from './bridge';
import { fixtureShown } from './fixtures';

function pageSource(): Source {
  const bridge = window.orvantaBridge;
  if (bridge) return (show) => subscribe(bridge, show);
  // Outside the shell: one demo view, chosen by ?fixture=, shown once.
  const name = new URLSearchParams(window.location.search).get('fixture');
  return (show) => {
    show(fixtureShown(name));
    return () => {};
  };
}

// The fonts load while the first view is on its way rather than after it has
// been laid out once in a fallback font.
for (const weight of ['400', '500', '600']) void document.fonts.load(weight + ' 1em Poppins');

render(<App source={pageSource()} />, document.getElementById('root')!);
