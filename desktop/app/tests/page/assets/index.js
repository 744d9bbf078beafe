// Stands in for the built page in the window tests: shows each view's screen.
const root = document.getElementById('root');
window.orvantaBridge?.listen('view', (event) => {
  root.textContent = `screen: ${event.payload?.screen ?? 'none'}`;
});
